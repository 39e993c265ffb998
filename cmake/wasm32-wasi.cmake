# Cross build for WebAssembly (wasm32-wasi) with Debian's clang 14.
#
# The compiler gets a sysroot of its own, made at configure time in the build
# folder, that holds only the wasm32-wasi headers and libraries Debian
# installs (wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32). A
# sysroot at / would let the host's own headers in (glibc's termios.h and
# the like), which do not fit the target.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(KAP_WASM_TRIPLE wasm32-wasi)

find_program(KAP_WASM_CXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER "${KAP_WASM_CXX}")
# The host's binutils cannot index archives of wasm objects: LLVM's can.
find_program(KAP_WASM_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(KAP_WASM_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
set(CMAKE_AR "${KAP_WASM_AR}" CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB "${KAP_WASM_RANLIB}" CACHE FILEPATH "" FORCE)
set(CMAKE_CXX_COMPILER_TARGET ${KAP_WASM_TRIPLE})
set(CMAKE_EXECUTABLE_SUFFIX ".wasm")

# The sysroot: Debian keeps the target's files under its triple.
if(NOT KAP_WASM_SYSROOT)
  set(KAP_WASM_SYSROOT "${CMAKE_BINARY_DIR}/sysroot")
endif()
set(_kap_include "/usr/include/${KAP_WASM_TRIPLE}")
set(_kap_lib "/usr/lib/${KAP_WASM_TRIPLE}")
if(NOT EXISTS "${_kap_include}/wasi/api.h" OR NOT EXISTS "${_kap_lib}/libc++.a"
   OR NOT EXISTS "${_kap_lib}/libc++abi.a")
  message(FATAL_ERROR "the ${KAP_WASM_TRIPLE} headers and libraries are missing: install "
                      "wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 lld-14")
endif()
if(NOT EXISTS "${KAP_WASM_SYSROOT}/lib/${KAP_WASM_TRIPLE}")
  file(MAKE_DIRECTORY "${KAP_WASM_SYSROOT}/include" "${KAP_WASM_SYSROOT}/lib")
  file(CREATE_LINK "${_kap_include}" "${KAP_WASM_SYSROOT}/include/${KAP_WASM_TRIPLE}" SYMBOLIC)
  file(CREATE_LINK "${_kap_lib}" "${KAP_WASM_SYSROOT}/lib/${KAP_WASM_TRIPLE}" SYMBOLIC)
endif()
set(CMAKE_SYSROOT "${KAP_WASM_SYSROOT}")
# try_compile projects see the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KAP_WASM_SYSROOT)

# No C++ exceptions on this target (Debian's wasm libc++abi has none, and
# there is no wasm libunwind): the non-local exits use setjmp/longjmp, which
# clang lowers with -enable-emscripten-sjlj (see console/nonlocal_exit.hpp):
# a longjmp is an exception of the host's, caught by small invoke_* functions
# the host gives, so that the module needs no exception instructions, which
# binaryen's Asyncify cannot transform.
# -fno-exceptions is not given, since it also rejects the throw of compile-time
# checks in consteval code; libc++ is told instead that it has no exceptions
# (its failures abort), and a throw of ours that could run fails to link.
set(CMAKE_CXX_FLAGS_INIT "-mllvm -enable-emscripten-sjlj -D_LIBCPP_NO_EXCEPTIONS")
# The link sees the compile flags too; the -mllvm one is for code generation.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -Wno-unused-command-line-argument")

set(CMAKE_FIND_ROOT_PATH "${KAP_WASM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
