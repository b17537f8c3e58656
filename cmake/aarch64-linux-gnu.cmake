# 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. The linux-aarch64 preset adds qemu-user
# to run the tests.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
