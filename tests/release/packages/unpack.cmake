# Unpacks Debian packages into one fresh folder, as dpkg would lay them out below /.
#   cmake -DINTO=DIR -DDEBS="A.deb;B.deb" -P unpack.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${INTO})
file(MAKE_DIRECTORY ${INTO})
foreach(deb IN LISTS DEBS)
    execute_process(COMMAND dpkg-deb -x ${deb} ${INTO} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
