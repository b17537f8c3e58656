# Checks what the built shared library holds, as the dynamic loader sees it, or the static
# library, as a link that takes it sees it.
#   ELF: cmake -DEXPORTS=a,b -DNM=... -DREADELF=... -DLIBRARY=... -DBASELINE=... -P check_binary.cmake
#   PE:  cmake -DEXPORTS=a,b -DOBJDUMP=... -DLIBRARY=... -DBASELINE=... -DPE=ON -P check_binary.cmake
#   ELF archive: cmake -DEXPORTS=a,b -DREADELF=... -DLIBRARY=libvintrel.a -DARCHIVE=ON
#        -P check_binary.cmake
# An archive's exports are its defined symbols of default visibility; every other symbol is
# hidden, so that a program or shared object it is linked into exports nothing else of it. It
# names no symbol for the link to find elsewhere, and its objects hold no data.
# EXPORTS: the names the file must export and nothing else, sorted.
# With -DBRANCH_FREE=ON (optimised x86-64 and AArch64 builds) it also reads OBJDUMP's disassembly.
# BASELINE is an empty shared library built with the same toolchain and flags: what it holds is
# the toolchain's, not the library's.

include(${CMAKE_CURRENT_LIST_DIR}/../run.cmake)

# An archive's symbols, as readelf lists them: number, value, size, type, binding, visibility,
# section (UND: undefined), name.
set(archive_symbol "^ +[0-9]+: [0-9a-f]+ +[0-9]+ [A-Z_]+ +([A-Z_]+) +([A-Z_]+) +([A-Z0-9_]+) (.+)$")

# The names the file exports, sorted.
function(exported_names out)
    if(ARCHIVE)
        vintrel_run(text ${READELF} -s -W ${LIBRARY})
        set(pattern "${archive_symbol}")
    elseif(PE)
        vintrel_run(text ${OBJDUMP} -p ${LIBRARY})
        # The name table lists "\t[   0] name"; the address table's rows carry more after the name.
        set(pattern "^\t\\[ *[0-9]+\\] ([A-Za-z_][A-Za-z0-9_@]*)$")
    else()
        vintrel_run(text ${NM} -D --defined-only ${LIBRARY})
        set(pattern "^[0-9a-f]* *[A-Za-z] (.+)$")
    endif()
    string(REGEX MATCHALL "[^\n]+" rows "${text}")
    set(names "")
    foreach(row IN LISTS rows)
        if(NOT row MATCHES "${pattern}")
            continue()
        elseif(NOT ARCHIVE)
            list(APPEND names "${CMAKE_MATCH_1}")
        elseif(NOT CMAKE_MATCH_3 STREQUAL "UND")
            set(name "${CMAKE_MATCH_4}")
            if("${CMAKE_MATCH_1} ${CMAKE_MATCH_2}" MATCHES "^(GLOBAL|WEAK) (DEFAULT|PROTECTED)$")
                list(APPEND names "${name}")
            endif()
        endif()
    endforeach()
    list(SORT names)
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The shared libraries the file asks the loader for, lower-cased.
function(needed_libraries out)
    if(PE)
        vintrel_run(text ${OBJDUMP} -p ${LIBRARY})
        string(REGEX MATCHALL "DLL Name: [^\n]+" rows "${text}")
    else()
        vintrel_run(text ${READELF} -d -W ${LIBRARY})
        string(REGEX MATCHALL "\\(NEEDED\\)[^\n]+" rows "${text}")
    endif()
    set(names "")
    foreach(row IN LISTS rows)
        string(REGEX REPLACE "^.*[ [](.*[^]])\\]?$" "\\1" name "${row}")
        string(TOLOWER "${name}" name)
        list(APPEND names "${name}")
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Sets <prefix>_<section> to the size in bytes of every section of file.
function(section_sizes file prefix)
    if(PE)
        vintrel_run(text ${OBJDUMP} -h ${file})
        set(pattern "^ +[0-9]+ (\\.[^ ]+) +([0-9a-f]+) ")
    else()
        vintrel_run(text ${READELF} -S -W ${file})
        set(pattern "\\] +(\\.[^ ]+) +[A-Z_]+ +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+) ")
    endif()
    string(REGEX MATCHALL "[^\n]+" rows "${text}")
    foreach(row IN LISTS rows)
        if(row MATCHES "${pattern}")
            math(EXPR bytes "0x${CMAKE_MATCH_2}")
            set(${prefix}_${CMAKE_MATCH_1} ${bytes} PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

# A stripped DLL labels no function: its body is read from the address its export gives, up to
# its first ret.
function(pe_export_body function out)
    vintrel_run(headers ${OBJDUMP} -p ${LIBRARY})
    string(REGEX MATCH "ImageBase[ \t]+([0-9a-f]+)" _ "${headers}")
    set(base ${CMAKE_MATCH_1})
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t[^\n]+\n)+" names "${headers}")
    string(REGEX MATCH "\\[ *([0-9]+)\\] ${function}\n" _ "${names}")
    set(index ${CMAKE_MATCH_1})
    if(index STREQUAL "" OR NOT headers MATCHES "\\[ *${index}\\] \\+base\\[ *[0-9]+\\] +([0-9a-f]+) Export RVA")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    math(EXPR start "0x${base} + 0x${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR stop "${start} + 0x400" OUTPUT_FORMAT HEXADECIMAL)
    vintrel_run(code ${OBJDUMP} -d --start-address=${start} --stop-address=${stop} ${LIBRARY})
    string(REGEX MATCH "\n([^\n]*:\t[^\n]+\n)+" code "${code}")
    string(FIND "${code}" "\tret" at)
    if(at EQUAL -1)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    string(SUBSTRING "${code}" 0 ${at} body)
    set(${out} "<${function}>:${body}\tret\n" PARENT_SCOPE)
endfunction()

set(failures "")

# Exports: exactly the header's functions, by their plain names.
string(REPLACE "," ";" EXPORTS "${EXPORTS}")
exported_names(exported)
if(NOT exported STREQUAL EXPORTS)
    list(APPEND failures "exports [${exported}], expected [${EXPORTS}]")
endif()

# Dependencies: on Windows only the system and the C runtime, which every machine has; on ELF
# systems no C++ runtime, libgcc_s or maths library, none of which the library calls. An archive
# asks for no symbol at all: it links with nothing else.
set(needed "")
if(ARCHIVE)
    vintrel_run(symbols ${READELF} -s -W ${LIBRARY})
    string(REGEX MATCHALL "[^\n]+" rows "${symbols}")
    foreach(row IN LISTS rows)
        if(row MATCHES "${archive_symbol}" AND CMAKE_MATCH_3 STREQUAL "UND" AND CMAKE_MATCH_4)
            list(APPEND failures "leaves ${CMAKE_MATCH_4} for the link to find")
        endif()
    endforeach()
else()
    needed_libraries(needed)
endif()
foreach(name IN LISTS needed)
    if(PE)
        if(NOT name MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
            list(APPEND failures "imports ${name}")
        endif()
    elseif(name MATCHES "^(libstdc\\+\\+|libc\\+\\+|libgcc_s|libm)\\.")
        list(APPEND failures "needs ${name}, which it does not use")
    endif()
endforeach()

# PE: the hardening Windows applies to a DLL that asks for it: ASLR with 64-bit entropy, and no
# execution of data pages. (Control Flow Guard needs a compiler and linker that mark it, which
# MinGW-w64's GCC 12 and binutils 2.40 do not.) No link time stamped in: rebuilds are identical.
if(PE)
    vintrel_run(headers ${OBJDUMP} -p ${LIBRARY})
    foreach(flag IN ITEMS HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
        if(NOT headers MATCHES "DllCharacteristics[^\n]*\n([ \t]+[A-Z_]+\n)*[ \t]+${flag}\n")
            list(APPEND failures "DllCharacteristics without ${flag}")
        endif()
    endforeach()
    if(NOT headers MATCHES "Time/Date stamp[ \t]+0+\n")
        list(APPEND failures "a link time stamped in the DLL's header")
    endif()
endif()

# ELF: the SONAME that links carry, libvintrel.so.<major>.
if(NOT PE AND NOT ARCHIVE)
    vintrel_run(dynamic ${READELF} -d -W ${LIBRARY})
    if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libvintrel\\.so\\.[0-9]+\\]")
        list(APPEND failures "no SONAME libvintrel.so.<major>")
    endif()
endif()

# No data, constants, thread-local storage or initialiser lists of its own: each such section is no
# larger than the empty library's.
if(PE)
    set(checked .data .bss .rdata .tls .CRT)
else()
    set(checked .data .bss .rodata .data.rel.ro .tdata .tbss .init_array .fini_array .preinit_array
        .ctors .dtors)
endif()
if(NOT ARCHIVE) # an object file holds only what its source puts there
    section_sizes(${BASELINE} base)
endif()
section_sizes(${LIBRARY} lib)
foreach(section IN LISTS checked)
    if(NOT DEFINED base_${section})
        set(base_${section} 0)
    endif()
    if(DEFINED lib_${section} AND lib_${section} GREATER base_${section})
        list(APPEND failures
            "${section} holds ${lib_${section}} bytes, the empty library ${base_${section}}")
    endif()
endforeach()

# The two functions' disassembly, read once for the checks below.
# No conditional branch in either function (-DBRANCH_FREE=ON): bulk checks get answers both ways,
# and one mispredicted branch costs more than a whole call. Unconditional jumps (a tail call, say)
# are fine.
# Nothing beyond SSE2 (-DBASELINE_ONLY=ON, the release files' x86-64 library), so that the library
# runs on every x86-64 CPU. The SSE4 lane form would bring the instructions listed here.
# The lane form (-DLANE_FORM=ON, a glibc-hwcaps variant) shuffles bytes: pshufb, or vpshufb.
if(BRANCH_FREE OR BASELINE_ONLY OR LANE_FORM)
    vintrel_run(listing ${OBJDUMP} -d ${LIBRARY})
    set(beyond_sse2 "pshufb|pmulld|pcmpgtq|ptest|pinsr[bwdq]|pextr[bdq]|pblend[a-z]*|blendv[a-z]*")
    string(APPEND beyond_sse2 "|pmov[sz]x[a-z]*|packusdw|pmin[su][bwd]|pmax[su][bwd]|v[a-z0-9]+")
    foreach(function IN LISTS EXPORTS)
        # A stripped library's functions are labelled by their dynamic symbols, name@@version.
        string(REGEX MATCH "<${function}(@@[A-Za-z0-9_.]+)?>:\n([^\n]+\n)+" body "${listing}")
        if(NOT body AND PE)
            pe_export_body(${function} body)
        endif()
        if(NOT body)
            list(APPEND failures "no disassembly of ${function}")
            continue()
        endif()
        if(BRANCH_FREE)
            string(REGEX MATCHALL "\t(j[a-z]+|b\\.[a-z]+|cbn?z|tbn?z)[ \t][^\n]*" branches
                "${body}")
            list(FILTER branches EXCLUDE REGEX "^\tjmp")
            foreach(branch IN LISTS branches)
                string(STRIP "${branch}" branch)
                list(APPEND failures "${function} branches: ${branch}")
            endforeach()
        endif()
        if(LANE_FORM AND function STREQUAL "vintrel" AND NOT body MATCHES "\tv?pshufb[ \t]")
            list(APPEND failures "vintrel is not the lane form: no byte shuffle")
        endif()
        if(BASELINE_ONLY)
            string(REGEX MATCHALL "\t(${beyond_sse2})[ \t][^\n]*" beyond "${body}")
            foreach(instruction IN LISTS beyond)
                string(STRIP "${instruction}" instruction)
                list(APPEND failures
                    "${function} needs more than the x86-64 baseline: ${instruction}")
            endforeach()
        endif()
    endforeach()
endif()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "${LIBRARY}:\n  ${report}")
endif()
message(STATUS "exports [${exported}], needs [${needed}], no data of its own")
if(BRANCH_FREE)
    message(STATUS "no conditional branch in ${EXPORTS}")
endif()
if(BASELINE_ONLY)
    message(STATUS "no instruction beyond the x86-64 baseline in ${EXPORTS}")
endif()
if(LANE_FORM)
    message(STATUS "vintrel is the lane form")
endif()
