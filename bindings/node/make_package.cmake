# Lays out the npm package from the WebAssembly module, the header's version and this folder,
# then packs it: index.cjs and index.mjs are vintrel.js with the module written in before it and
# the exports after it, for require and for import (a browser's too: no Node.js built-in is
# used). The exports are the functions that the package's declarations (index.d.ts) declare. Every file has the same mode whatever the umask, so that the tarball is the same bytes.
#   cmake -DWASM=... -DVERSION=... -DSOURCE=... -DSTAGE=... -DOUT=... -DNPM=... -P make_package.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${STAGE})
file(READ ${WASM} hex HEX)
file(READ ${SOURCE}/vintrel.js body)
file(STRINGS ${SOURCE}/index.d.ts declared REGEX "^export function [A-Za-z_]+\\(")
list(TRANSFORM declared REPLACE "^export function ([A-Za-z_]+)\\(.*" "\\1")
list(JOIN declared ", " names)
set(prologue "// Generated from vintrel.js; the WebAssembly module is the library built for wasm32.\n")
string(APPEND prologue "const WASM_HEX = '${hex}';\n\n")
file(WRITE ${STAGE}/index.cjs "'use strict';\n${prologue}${body}\nmodule.exports = { ${names} };\n")
file(WRITE ${STAGE}/index.mjs
    "${prologue}${body}\nexport { ${names} };\nexport default { ${names} };\n")
file(READ ${SOURCE}/package.json manifest)
string(JSON manifest SET "${manifest}" version "\"${VERSION}\"")
file(WRITE ${STAGE}/package.json "${manifest}\n")
file(COPY ${SOURCE}/index.d.ts ${SOURCE}/README.md ${SOURCE}/../../LICENSE DESTINATION ${STAGE})
file(GLOB files ${STAGE}/*)
file(CHMOD ${files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND ${NPM} pack --silent --pack-destination ${OUT} WORKING_DIRECTORY ${STAGE}
    RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm pack failed (${rc})")
endif()
