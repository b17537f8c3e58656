# Lays out the npm package from the two WebAssembly modules, the header's version and this
# folder, then packs it: index.cjs and index.mjs are vintrel.js with the modules written in before
# it and the exports after it, for require and for import (a browser's too: no Node.js built-in is
# used). Both entries export by name the functions that index.d.ts declares and, as their
# default, an object of them; index.d.ts is the declarations of both, as index.d.cts for require
# and index.d.mts for import. Every file has the same mode whatever the umask, so that the tarball is the same bytes.
#   cmake -DPLAIN=... -DSIMD=... -DVERSION=... -DSOURCE=... -DSTAGE=... -DOUT=... -DNPM=...
#         -P make_package.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${STAGE})
file(READ ${PLAIN} plain HEX)
file(READ ${SIMD} simd HEX)
file(READ ${SOURCE}/vintrel.js body)
file(STRINGS ${SOURCE}/index.d.ts declared REGEX "^export function [A-Za-z_]+\\(")
list(TRANSFORM declared REPLACE "^export function ([A-Za-z_]+)\\(.*" "\\1")
list(JOIN declared ", " names)
set(prologue "// Generated from vintrel.js; the WebAssembly modules are the library's source with its")
string(APPEND prologue " column loops,\n// built for wasm32 with SIMD and without.\n")
string(APPEND prologue "const WASM_SIMD = '${simd}';\nconst WASM_PLAIN = '${plain}';\n\n")
set(object "const vintrel = { ${names} };\n")
file(WRITE ${STAGE}/index.cjs "'use strict';\n${prologue}${body}\n${object}"
    "module.exports = { ${names}, default: vintrel };\n"
    "Object.defineProperty(module.exports, '__esModule', { value: true });\n")
file(WRITE ${STAGE}/index.mjs "${prologue}${body}\n${object}"
    "export { ${names} };\nexport default vintrel;\n")
file(READ ${SOURCE}/package.json manifest)
string(JSON manifest SET "${manifest}" version "\"${VERSION}\"")
file(WRITE ${STAGE}/package.json "${manifest}\n")
file(COPY_FILE ${SOURCE}/index.d.ts ${STAGE}/index.d.cts)
file(COPY_FILE ${SOURCE}/index.d.ts ${STAGE}/index.d.mts)
file(COPY ${SOURCE}/README.md ${SOURCE}/../../LICENSE DESTINATION ${STAGE})
file(GLOB files ${STAGE}/*)
file(CHMOD ${files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND ${NPM} pack --silent --pack-destination ${OUT} WORKING_DIRECTORY ${STAGE}
    RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm pack failed (${rc})")
endif()
