# Cross build for arm-linux-gnueabihf with Debian's cross compilers, the tests run under
# qemu-user: the target's names; debian-cross.cmake does the rest.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(vc_cross_triple arm-linux-gnueabihf)
set(vc_cross_qemu qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
