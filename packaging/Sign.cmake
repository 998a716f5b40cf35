# Run by cpack once it has installed the program's folder into its staging
# folder and before it packs it (CPACK_PRE_BUILD_SCRIPTS): signs the staged
# QuorlDezadur.exe with Authenticode (SHA-256, osslsigncode) when the
# environment names a code-signing certificate, as
#   QD_SIGN_CERT and QD_SIGN_KEY       a certificate and its private key, PEM
#                                      (the key may be encrypted), or
#   QD_SIGN_PKCS12                     both in one PKCS#12 (.pfx) file,
#   QD_SIGN_PASSWORD_FILE              the file holding the key's password,
#   QD_SIGN_TIMESTAMP_URL              an RFC 3161 time-stamping server.
# Nothing set: the archive is made unsigned, as ever. dist/QuorlDezadur.exe
# is not touched; only the copy that goes into the archive is signed.
#
# Read here, at packaging time, and never at configure time, so that no
# CMakeCache.txt or generated file holds them. They are names of files, and
# the password goes to osslsigncode by file (-readpass), never on a command
# line; nothing here reads a key, a password or a certificate, and nothing
# of osslsigncode's output but its own error sentences is shown.
#
# The signing time is SOURCE_DATE_EPOCH (CPackOptions.cmake sets it), and an
# RSA signature (PKCS#1 v1.5) is a function of the key and the data, so the
# same sources and certificate give the same signed archive. A time stamp
# from a server does not repeat: it carries the server's time.
#
# Any failure stops cpack, and so the build, with a message saying what is
# wrong; the archive and SHA256SUMS of an earlier run are removed first, so
# that no unsigned archive is left where a signed one was asked for.

set(qd_sign_names QD_SIGN_CERT QD_SIGN_KEY QD_SIGN_PKCS12 QD_SIGN_PASSWORD_FILE
                  QD_SIGN_TIMESTAMP_URL)
set(qd_sign_asked FALSE)
foreach(name IN LISTS qd_sign_names)
  set(${name} "$ENV{${name}}")
  if(NOT ${name} STREQUAL "")
    set(qd_sign_asked TRUE)
  endif()
endforeach()
if(NOT qd_sign_asked)
  return()
endif()

file(REMOVE "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip"
     "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")

macro(qd_sign_fail text)
  message(FATAL_ERROR "Signing QuorlDezadur.exe failed, so no archive was made: ${text}")
endmacro()

if(NOT QD_SIGN_PKCS12 STREQUAL "")
  if(NOT QD_SIGN_CERT STREQUAL "" OR NOT QD_SIGN_KEY STREQUAL "")
    qd_sign_fail("QD_SIGN_PKCS12 and QD_SIGN_CERT/QD_SIGN_KEY both name a certificate; "
                 "set one or the other")
  endif()
  set(qd_sign_files QD_SIGN_PKCS12)
  set(qd_sign_form -pkcs12 "${QD_SIGN_PKCS12}")
elseif(NOT QD_SIGN_CERT STREQUAL "" AND NOT QD_SIGN_KEY STREQUAL "")
  set(qd_sign_files QD_SIGN_CERT QD_SIGN_KEY)
  set(qd_sign_form -certs "${QD_SIGN_CERT}" -key "${QD_SIGN_KEY}")
elseif(NOT QD_SIGN_CERT STREQUAL "")
  qd_sign_fail("QD_SIGN_CERT is set but QD_SIGN_KEY, its private key, is not")
elseif(NOT QD_SIGN_KEY STREQUAL "")
  qd_sign_fail("QD_SIGN_KEY is set but QD_SIGN_CERT, its certificate, is not")
else()
  qd_sign_fail("QD_SIGN_PASSWORD_FILE or QD_SIGN_TIMESTAMP_URL is set, but no certificate: "
               "set QD_SIGN_CERT and QD_SIGN_KEY, or QD_SIGN_PKCS12")
endif()

set(qd_sign_pass "")
if(NOT QD_SIGN_PASSWORD_FILE STREQUAL "")
  list(APPEND qd_sign_files QD_SIGN_PASSWORD_FILE)
  set(qd_sign_pass -readpass "${QD_SIGN_PASSWORD_FILE}")
endif()
# cpack runs in the build folder, not where the releaser typed the command:
# a relative name would be looked for in the wrong place.
foreach(name IN LISTS qd_sign_files)
  if(NOT IS_ABSOLUTE "${${name}}")
    qd_sign_fail("${name} is \"${${name}}\"; give the file's absolute path")
  elseif(NOT EXISTS "${${name}}" OR IS_DIRECTORY "${${name}}")
    qd_sign_fail("${name} names ${${name}}, which is not a file")
  endif()
endforeach()
if(NOT QD_SIGN_PASSWORD_FILE STREQUAL "")
  file(SIZE "${QD_SIGN_PASSWORD_FILE}" size)
  if(size EQUAL 0)
    qd_sign_fail("QD_SIGN_PASSWORD_FILE names ${QD_SIGN_PASSWORD_FILE}, which is empty")
  endif()
endif()

set(qd_sign_timestamp "")
if(NOT QD_SIGN_TIMESTAMP_URL STREQUAL "")
  set(qd_sign_timestamp -ts "${QD_SIGN_TIMESTAMP_URL}")
endif()

if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  qd_sign_fail("SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", not a time")
endif()
find_program(qd_osslsigncode osslsigncode)
if(NOT qd_osslsigncode)
  qd_sign_fail("osslsigncode is not installed (Debian: apt-get install osslsigncode)")
endif()
# Without a controlling terminal: when the password it was given does not
# open the key, OpenSSL asks for one at the terminal and the build would sit
# there; in a session of its own it fails instead.
find_program(qd_setsid setsid)
set(qd_sign_detach "")
if(qd_setsid)
  set(qd_sign_detach "${qd_setsid}" --wait)
endif()

set(exe "${CPACK_TEMPORARY_DIRECTORY}/QuorlDezadur.exe")
if(NOT EXISTS "${exe}")
  qd_sign_fail("cpack staged no QuorlDezadur.exe in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
# Beside the staging folder, not in it: a half-written file is never packed.
set(signed "${CPACK_TOPLEVEL_DIRECTORY}/QuorlDezadur.signed.exe")
file(REMOVE "${signed}")
execute_process(
  COMMAND ${qd_sign_detach} "${qd_osslsigncode}" sign ${qd_sign_form} ${qd_sign_pass}
          -h sha256 -time "$ENV{SOURCE_DATE_EPOCH}" ${qd_sign_timestamp}
          -in "${exe}" -out "${signed}"
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE said ERROR_VARIABLE said
  RESULT_VARIABLE failed)

if(failed OR NOT EXISTS "${signed}")
  file(REMOVE "${signed}")
  # osslsigncode's own sentences name the file it could not use; OpenSSL's
  # error stack below them and the password prompts say nothing more.
  string(REPLACE "\r" "" said "${said}")
  string(REPLACE "\n" ";" lines "${said}")
  set(told "")
  foreach(line IN LISTS lines)
    if(line MATCHES "[^ \t]" AND NOT line MATCHES "^[0-9A-Fa-f]+:error:"
       AND NOT line MATCHES "pass phrase" AND NOT line MATCHES "^(Failed|Succeeded)$")
      string(APPEND told "\n  ${line}")
    endif()
  endforeach()
  if(said MATCHES "timestamping failed|Failed to get data from")
    set(why "the time-stamping server QD_SIGN_TIMESTAMP_URL (${QD_SIGN_TIMESTAMP_URL}) "
            "gave no time stamp")
  elseif(said MATCHES "key values mismatch|consistency of a private key")
    set(why "QD_SIGN_KEY (${QD_SIGN_KEY}) is not the private key of QD_SIGN_CERT "
            "(${QD_SIGN_CERT})")
  elseif(said MATCHES "Failed to read password")
    set(why "QD_SIGN_PASSWORD_FILE (${QD_SIGN_PASSWORD_FILE}) could not be read")
  elseif(said MATCHES "Failed to parse PKCS#12|mac verify failure")
    if(QD_SIGN_PASSWORD_FILE STREQUAL "")
      set(why "QD_SIGN_PKCS12 (${QD_SIGN_PKCS12}) needs a password: name the file that "
              "holds it in QD_SIGN_PASSWORD_FILE")
    else()
      set(why "wrong password: the one in QD_SIGN_PASSWORD_FILE (${QD_SIGN_PASSWORD_FILE}) "
              "does not open QD_SIGN_PKCS12 (${QD_SIGN_PKCS12})")
    endif()
  elseif(said MATCHES "Failed to decode private key")
    if(QD_SIGN_PASSWORD_FILE STREQUAL "")
      set(why "QD_SIGN_KEY (${QD_SIGN_KEY}) is not a PEM private key, or it is encrypted "
              "and QD_SIGN_PASSWORD_FILE, the file with its password, is not set")
    else()
      set(why "wrong password, or not a key: the password in QD_SIGN_PASSWORD_FILE "
              "(${QD_SIGN_PASSWORD_FILE}) does not open QD_SIGN_KEY (${QD_SIGN_KEY}) "
              "as a PEM private key")
    endif()
  elseif(said MATCHES "No certificate found|Failed to read certificate")
    set(why "QD_SIGN_CERT (${QD_SIGN_CERT}) holds no PEM certificate")
  else()
    set(why "osslsigncode failed (${failed})")
  endif()
  string(JOIN "" why ${why})
  qd_sign_fail("${why}.\nosslsigncode said:${told}")
endif()

# The mode that install() gave the program: the archive records it.
file(CHMOD "${signed}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${signed}" "${exe}")
if(QD_SIGN_TIMESTAMP_URL STREQUAL "")
  message(STATUS "Signed QuorlDezadur.exe (Authenticode, SHA-256, no time stamp)")
else()
  message(STATUS "Signed QuorlDezadur.exe (Authenticode, SHA-256, time-stamped by "
                 "${QD_SIGN_TIMESTAMP_URL})")
endif()
