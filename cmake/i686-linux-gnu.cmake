# 32-bit x86 Linux with Debian's g++-i686-linux-gnu. The linux-i686 preset runs the tests through
# the target's own loader.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triple i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
