# 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; its programs run under qemu-user, as
# cmake/library.cmake says (VINTREL_AARCH64_RUNNER).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/library.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VINTREL_AARCH64_RUNNER})
