"""The source distribution's build: the extension module, with the library's one source unit
(csrc/, copied in when the source distribution is made) compiled into it, for any platform the
wheels do not cover. On CPython 3.11 and later the module is written to the limited API and the
wheel is tagged abi3, as the published wheels are. The metadata is pyproject.toml's."""
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

LIMITED = sys.version_info >= (3, 11) and sys.implementation.name == "cpython"


def library_options(name):
    """One of the option lists that the library's build keeps in cmake/library.cmake, which the
    source distribution carries as csrc/cmake/library.cmake: a set() of one option a line."""
    with open("csrc/cmake/library.cmake") as f:
        text = f.read()
    return text.split(f"\nset({name}\n", 1)[1].split("\n)", 1)[0].split()


class CompileTheLibrary(build_ext):
    """Compiles csrc/src/vintrel.cpp with the library's options and the release build's (from
    csrc/cmake/library.cmake; MSVC's spelling of them here) and the loops over columns of dates
    (VINTREL_COLUMNS), and links the object into the extension module, which exports nothing of
    it. With g++ on x86-64 Linux the loops carry code for the x86-64 baseline,
    x86-64-v2 and x86-64-v3, chosen when the module loads; the one-date functions are built for
    what the compiler targets, which CFLAGS may raise (-march=native, say)."""

    def build_extension(self, ext):
        if self.compiler.compiler_type == "msvc":
            flags = ["/std:c++17", "/O2", "/GR-", "/EHs-c-"]
        else:
            flags = [option for name in ("COMPILE", "SHARED_COMPILE", "RELEASE_COMPILE")
                     for option in library_options(f"VINTREL_{name}_OPTIONS")]
        ext.extra_objects = self.compiler.compile(
            ["csrc/src/vintrel.cpp"], output_dir=self.build_temp, include_dirs=["csrc/include"],
            macros=[("VINTREL_API", ""), ("VINTREL_COLUMNS", None)], extra_postargs=flags)
        super().build_extension(ext)


setup(
    ext_modules=[Extension(
        "vintrel._vintrel", ["_vintrel.c"], include_dirs=["csrc/include", "csrc/src"],
        define_macros=[("VINTREL_API", "")] + ([("Py_LIMITED_API", "0x030B0000")] if LIMITED else []),
        py_limited_api=LIMITED)],
    cmdclass={"build_ext": CompileTheLibrary},
    options={"bdist_wheel": {"py_limited_api": "cp311"}} if LIMITED else {},
)
