# What both cross toolchains share: the target (64-bit Windows), where the
# mingw-w64 headers and libraries are found, and Wine to run the test
# programs on this machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The subsystem version the programs' PE headers carry (major.minor, the
# minor in two digits). Windows lays out some frames differently for programs
# marked 6.0 or later, so both linkers are given this one instead of their own
# defaults (GNU ld's is 5.02, lld's 6.00). CMakeLists.txt passes it to the
# linker; tests/image checks the shipped program's header for it.
set(QD_SUBSYSTEM_VERSION 5.02)

find_program(WINE_EXECUTABLE NAMES wine wine64)
if(WINE_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_EXECUTABLE})
endif()
