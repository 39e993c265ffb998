# 64-bit ARM Linux, cross-compiled with the GNU cross toolchain
# (Debian: g++-aarch64-linux-gnu), its programs run under qemu-user.
#
#   cmake --preset linux-aarch64 && cmake --build --preset linux-aarch64
#   ctest --preset linux-aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KAP_CROSS_TRIPLET aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${KAP_CROSS_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${KAP_CROSS_TRIPLET}-gcc REQUIRED)  # Google Test built from source asks for C too

# The root of the target's C library, as the compiler knows it: its sysroot
# when it has one, else two levels above the libc it links with
# (<root>/lib/libc.so.6). qemu-user looks for the dynamic loader there.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-sysroot
                OUTPUT_VARIABLE kap_sysroot OUTPUT_STRIP_TRAILING_WHITESPACE)
if(kap_sysroot STREQUAL "" OR kap_sysroot STREQUAL "/")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libc.so.6
                  OUTPUT_VARIABLE kap_libc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${kap_libc}" OR NOT EXISTS "${kap_libc}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where its libc.so.6 is")
  endif()
  file(REAL_PATH "${kap_libc}" kap_libc)
  get_filename_component(kap_sysroot "${kap_libc}" DIRECTORY)
  get_filename_component(kap_sysroot "${kap_sysroot}" DIRECTORY)
endif()
set(KAP_TARGET_LIBC_ROOT "${kap_sysroot}" CACHE PATH "Root of the target's C library (for qemu-user -L)")

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH "${KAP_TARGET_LIBC_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KAP_QEMU NAMES qemu-${CMAKE_SYSTEM_PROCESSOR} qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
if(KAP_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KAP_QEMU};-L;${KAP_TARGET_LIBC_ROOT}")
else()
  message(WARNING "qemu-${CMAKE_SYSTEM_PROCESSOR} not found (Debian: qemu-user): the build works, its tests cannot run here")
endif()
