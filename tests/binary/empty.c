/* Nothing of its own: the baseline for what the toolchain puts into every shared object. */
typedef int vintrel_empty_translation_unit;
