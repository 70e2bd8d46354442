# Cross build for aarch64-linux-gnu with Debian's cross compilers, the tests run under
# qemu-user: the target's names; debian-cross.cmake does the rest.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(vc_cross_triple aarch64-linux-gnu)
set(vc_cross_qemu qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
