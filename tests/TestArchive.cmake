# The test archive: `cmake --build <build> --target test-package` makes
# <build>/release/QuorlDezadur-<version>-tests-win64.zip, which a person on
# Windows unpacks and runs with run-tests.cmd, nothing else installed:
#
#   run-tests.cmd, test-runner.exe   the runner (runner/Runner.cpp)
#   tests.txt                        the programs it runs, with time limits
#   ReadMe.txt                       what it is and how to run it
#   tests\                           the test programs of qd_add_gtest, with
#                                    what they find beside them: quorldata\,
#                                    the file holder, the planted DLL under
#                                    its staging name, and fixtures\ (the
#                                    committed files that some tests read)
#   entry\                           the process entry's DLL-search program
#                                    with the planted comctl32.dll beside it
#                                    (apart: it would be found by the others)
#   program\                         the program and its quorldata\
#
# Only programs that need nothing of the Linux side are here: not the
# end-to-end tests (Python, X), nor checks that run on the build machine.

get_property(QD_ARCHIVE_GTESTS GLOBAL PROPERTY QD_ARCHIVE_GTESTS)
set(list_text "# The test programs that test-runner.exe runs (see ReadMe.txt):\r\n")
string(APPEND list_text "#   gtest <seconds a test> <program> [wine:SETTING ...]\r\n")
string(APPEND list_text "#   exit <seconds> <program> <test name> [wine:SETTING ...]\r\n")
set(file_pairs "")
set(archive_targets qd_test_runner QuorlDezadur qd_hold_file qd_planted_comctl32
                    qd_entry_dll_search)
foreach(entry IN LISTS QD_ARCHIVE_GTESTS)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 target)
  list(GET entry 1 seconds)
  list(GET entry 2 overrides)
  set(wine "")
  if(NOT overrides STREQUAL "-")
    set(wine " wine:WINEDLLOVERRIDES=${overrides}")
  endif()
  string(APPEND list_text "gtest ${seconds} tests\\$<TARGET_FILE_NAME:${target}>${wine}\r\n")
  string(APPEND file_pairs "$<TARGET_FILE:${target}>|tests/$<TARGET_FILE_NAME:${target}>\n")
  list(APPEND archive_targets ${target})
endforeach()
string(APPEND list_text
  "exit 60 entry\\$<TARGET_FILE_NAME:qd_entry_dll_search> "
  "Entry.DllSearchIsSystem32BeforeStaticInitialisers wine:WINEDLLOVERRIDES=comctl32=n,b\r\n")

set(QD_TEST_ARCHIVE_DIR ${CMAKE_BINARY_DIR}/test-package)
file(GENERATE OUTPUT ${QD_TEST_ARCHIVE_DIR}/tests.txt CONTENT "${list_text}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/runner/run-tests.cmd
               ${QD_TEST_ARCHIVE_DIR}/run-tests.cmd @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/runner/ReadMe.txt.in
               ${QD_TEST_ARCHIVE_DIR}/ReadMe.txt @ONLY NEWLINE_STYLE CRLF)

string(APPEND file_pairs
  "${QD_TEST_ARCHIVE_DIR}/tests.txt|tests.txt\n"
  "${QD_TEST_ARCHIVE_DIR}/run-tests.cmd|run-tests.cmd\n"
  "${QD_TEST_ARCHIVE_DIR}/ReadMe.txt|ReadMe.txt\n"
  "$<TARGET_FILE:qd_test_runner>|test-runner.exe\n"
  "${QD_DATA_FILE}|tests/quorldata/a_antipoison.uti\n"
  "$<TARGET_FILE:qd_hold_file>|tests/$<TARGET_FILE_NAME:qd_hold_file>\n"
  "$<TARGET_FILE:qd_planted_comctl32>|tests/planted-comctl32.dll\n"
  "${QD_PICTURE_FILE}|tests/fixtures/assets/buttonbar.bmp\n"
  "${QD_ICON_FILE}|tests/fixtures/assets/mainicon.ico\n"
  "${CMAKE_SOURCE_DIR}/tools/gff/a_antipoison.item.txt|tests/fixtures/tools/gff/a_antipoison.item.txt\n"
  "${QD_DATA_FILE}|tests/fixtures/quorldata/a_antipoison.uti\n"
  "$<TARGET_FILE:qd_entry_dll_search>|entry/$<TARGET_FILE_NAME:qd_entry_dll_search>\n"
  "$<TARGET_FILE:qd_planted_comctl32>|entry/comctl32.dll\n"
  "$<TARGET_FILE:QuorlDezadur>|program/$<TARGET_FILE_NAME:QuorlDezadur>\n"
  "${QD_DATA_FILE}|program/quorldata/a_antipoison.uti\n")
file(GENERATE OUTPUT ${QD_TEST_ARCHIVE_DIR}/files.txt CONTENT "${file_pairs}")

set(QD_TEST_PACKAGE_FILE
    ${CMAKE_BINARY_DIR}/release/QuorlDezadur-${PROJECT_VERSION}-tests-win64.zip
    CACHE INTERNAL "the test archive")
add_custom_target(test-package
  COMMAND ${CMAKE_COMMAND} -DFILES=${QD_TEST_ARCHIVE_DIR}/files.txt
          -DSTAGE=${QD_TEST_ARCHIVE_DIR}/stage -DARCHIVE=${QD_TEST_PACKAGE_FILE}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/runner/PackTests.cmake
  COMMENT "Packing the test archive ${QD_TEST_PACKAGE_FILE}"
  VERBATIM)
add_dependencies(test-package ${archive_targets})
