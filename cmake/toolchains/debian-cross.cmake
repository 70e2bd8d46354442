# What the cross builds share, included by the file of each target
# (aarch64-linux-gnu.cmake, arm-linux-gnueabihf.cmake), which sets first
# vc_cross_triple, the processor and vc_cross_qemu: Debian's cross compilers
# of that triple, and the tests and the build-time table generator run under
# qemu-user with the target's libraries.
if(NOT vc_cross_triple OR NOT vc_cross_qemu OR NOT CMAKE_SYSTEM_PROCESSOR)
  message(FATAL_ERROR "debian-cross.cmake is included by a target's toolchain file; name one of those")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${vc_cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${vc_cross_triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${vc_cross_triple})
set(CMAKE_CROSSCOMPILING_EMULATOR ${vc_cross_qemu} -L /usr/${vc_cross_triple})
set(CMAKE_FIND_ROOT_PATH /usr/${vc_cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
