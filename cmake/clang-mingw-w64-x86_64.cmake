# Cross-build for 64-bit Windows with clang and lld instead of GCC, against
# the same mingw-w64 headers and run-time and the same C++ library as
# cmake/mingw-w64-x86_64.cmake: the posix-thread cross GCC's libstdc++ and
# libgcc, which clang is pointed at explicitly. windres still compiles the
# resources.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The cross GCC's own folder (gcc/x86_64-w64-mingw32/<version>-posix): its
# C++ headers, libstdc++ and libgcc. Asked of that GCC, so that a newer one
# is found as well.
if(NOT QD_MINGW_GCC_DIR)
  execute_process(COMMAND x86_64-w64-mingw32-g++-posix -print-libgcc-file-name
                  OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT EXISTS "${libgcc}")
    message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix (g++-mingw-w64-x86-64) is needed "
                        "for its C++ library")
  endif()
  get_filename_component(QD_MINGW_GCC_DIR "${libgcc}" DIRECTORY)
  set(QD_MINGW_GCC_DIR "${QD_MINGW_GCC_DIR}" CACHE PATH "the cross GCC's library folder")
endif()

set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${QD_MINGW_GCC_DIR}/include/c++ -isystem ${QD_MINGW_GCC_DIR}/include/c++/x86_64-w64-mingw32")
# lld, static throughout. The posix libstdc++ needs winpthreads, which
# clang's driver does not add as GCC's does; lld finds symbols in any
# library of the line, wherever it stands.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -static -L${QD_MINGW_GCC_DIR} -Wl,-Bstatic -lpthread")
# The same for the DLLs the tests build (a DLL of our own that they plant).
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
