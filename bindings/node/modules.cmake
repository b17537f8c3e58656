# The npm package's two WebAssembly modules, built by a wasm32 build of this project beside the
# library's own module: the library's source with its column loops (VINTREL_COLUMNS), once for
# engines without WebAssembly's SIMD (vintrel-plain.wasm) and once with it (vintrel-simd.wasm).
# Each exports the library's two functions, the two column functions and its memory, and imports
# nothing. The column loops stage blocks of rows on the module's stack (some 18 KiB), which comes
# first in memory, so that an overflow traps instead of writing over anything.
foreach(form IN ITEMS plain simd)
    add_executable(vintrel_npm_${form} src/vintrel.cpp)
    vintrel_library(vintrel_npm_${form})
    set_target_properties(vintrel_npm_${form} PROPERTIES OUTPUT_NAME vintrel-${form} SUFFIX .wasm)
    target_compile_definitions(vintrel_npm_${form} PRIVATE VINTREL_COLUMNS)
    list(TRANSFORM VINTREL_EXPORTS PREPEND LINKER:--export= OUTPUT_VARIABLE exports)
    list(TRANSFORM VINTREL_COLUMN_EXPORTS PREPEND LINKER:--export= OUTPUT_VARIABLE column_exports)
    target_link_options(vintrel_npm_${form} PRIVATE ${exports} ${column_exports}
        LINKER:--stack-first LINKER:-z,stack-size=65536)
endforeach()
target_compile_options(vintrel_npm_simd PRIVATE -msimd128)
