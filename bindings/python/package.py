"""Makes the Python package's release files from this folder, with nothing but Python 3.11:

  package.py wheel VERSION OUT_DIR READELF LIBRARY EXTENSION [SUBDIR=LIBRARY ...]
  package.py sdist VERSION OUT_DIR SOURCE_DIR

A wheel holds the package, the extension module EXTENSION (vintrel/_vintrel.abi3.so) and the
built LIBRARY beside it under its own file name (the wheel's, libvintrel-HASH.so.1), where the
module's run path $ORIGIN finds it; each SUBDIR=LIBRARY adds another build of the library, of
the same name, below vintrel/, such as glibc-hwcaps/x86-64-v2=..., which the loader prefers on
a CPU that has it. The module must neither define nor ask for the library's functions: it calls
them through the handle of the wheel's library. The tag is cp311-abi3 (the limited API of 3.11
and later) with the manylinux platform that every ELF file in the wheel satisfies, read from
the glibc symbol versions it asks for.

The source distribution holds the package, the extension's source and the library's (src/ and
include/ as csrc/), and setup.py, which compiles them for any platform.

VERSION is the build's, which CMake reads from the header; METADATA and PKG-INFO come from
pyproject.toml. Every entry carries SOURCE_DATE_EPOCH's time when it is set, else a fixed one,
and fixed modes, so that the files are the same bytes on every rebuild.
"""
import base64
import gzip
import hashlib
import io
import os
import re
import subprocess
import sys
import tarfile
import time
import tomllib
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
EPOCH = max(int(os.environ.get("SOURCE_DATE_EPOCH", "315532800")), 315532800)  # zip's first day
# The oldest manylinux each architecture has, and the legacy names of the policies.
OLDEST_GLIBC = {"x86_64": (2, 5), "aarch64": (2, 17)}
LEGACY = {(2, 5): "manylinux1", (2, 12): "manylinux2010", (2, 17): "manylinux2014"}


def read(path, version=None):
    with open(os.path.join(here, path), "rb") as f:
        data = f.read()
    return data.replace(b"@VERSION@", version.encode()) if version else data


def metadata(version):
    """PKG-INFO and METADATA, from pyproject.toml's [project]."""
    project = tomllib.loads(read("pyproject.toml").decode())["project"]
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version}",
             f"Summary: {project['description']}", f"License: {project['license']['text']}",
             f"Requires-Python: {project['requires-python']}"]
    lines += [f"Classifier: {c}" for c in project["classifiers"]]
    lines += ["Description-Content-Type: text/markdown", "", read(project["readme"]).decode()]
    return "\n".join(lines).encode()


def package_files(version):
    return {
        "vintrel/__init__.py": read("vintrel/__init__.py", version),
        "vintrel/_vintrel.pyi": read("vintrel/_vintrel.pyi"),
        "vintrel/py.typed": b"",
    }


def elf_needs(readelf, path):
    """The libraries and the newest glibc symbol version an ELF file asks for, and its CPU, from
    readelf's output in the C locale, untranslated."""
    def read(*options):
        return subprocess.run([readelf, *options, path], capture_output=True, text=True,
                              check=True, env={**os.environ, "LC_ALL": "C"}).stdout
    dynamic, versions, header = read("-d", "-W"), read("-V", "-W"), read("-h")
    glibc = [tuple(int(n) for n in v.split(".")) for v in re.findall(r"GLIBC_([\d.]+)", versions)]
    machine = re.search(r"Machine:\s+(.+)", header).group(1).strip()
    arch = {"Advanced Micro Devices X86-64": "x86_64", "AArch64": "aarch64"}[machine]
    return re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic), max(glibc, default=(2, 0)), arch


def library_functions(readelf, path):
    """The library's functions that an ELF file defines or asks for, by any binding."""
    symbols = subprocess.run([readelf, "-s", "-W", path], capture_output=True, text=True,
                             check=True).stdout
    return sorted({line.split()[-1].split("@")[0] for line in symbols.splitlines()
                   if re.search(r"\s(is_valid_date|vintrel)(@\S*)?$", line)})


def wheel(version, out_dir, readelf, library, extension, *variants):
    own = os.path.basename(library)
    binaries = {f"vintrel/{own}": library, "vintrel/_vintrel.abi3.so": extension}
    for variant in variants:
        subdir, path = variant.split("=", 1)
        if os.path.basename(path) != own:
            sys.exit(f"{path}: every build of the wheel's library is named {own}")
        binaries[f"vintrel/{subdir}/{own}"] = path
    newest, arches = (0, 0), set()
    for name, path in binaries.items():
        needed, glibc, arch = elf_needs(readelf, path)
        # libdl.so.2 holds dlopen on a glibc older than 2.34; manylinux allows it.
        allowed = {"libc.so.6"} | ({"libdl.so.2"} if name.endswith(".abi3.so") else set())
        if not set(needed) <= allowed:
            sys.exit(f"{path} needs {needed}: a manylinux wheel's files may need only libc, and "
                     "the extension libdl")
        newest, arches = max(newest, glibc), arches | {arch}
    leftover = library_functions(readelf, extension)
    if leftover:
        sys.exit(f"{extension} defines or asks for {leftover}: it must call the wheel's own "
                 "library through its handle, and no copy of its own")
    if len(arches) != 1:
        sys.exit(f"the wheel's files are built for several machines: {arches}")
    arch = arches.pop()
    floor = max(newest, OLDEST_GLIBC[arch])
    platforms = [f"manylinux_{floor[0]}_{floor[1]}_{arch}"]
    if floor in LEGACY:
        platforms.append(f"{LEGACY[floor]}_{arch}")
    tag = f"cp311-abi3-{'.'.join(platforms)}"

    name = f"vintrel-{version}"
    dist_info = f"{name}.dist-info"
    files = package_files(version)
    for entry, path in binaries.items():
        with open(path, "rb") as f:
            files[entry] = f.read()
    files[f"{dist_info}/METADATA"] = metadata(version)
    files[f"{dist_info}/WHEEL"] = (
        "Wheel-Version: 1.0\nGenerator: vintrel package.py\nRoot-Is-Purelib: false\n"
        + "".join(f"Tag: cp311-abi3-{p}\n" for p in platforms)).encode()
    files[f"{dist_info}/LICENSE"] = read("../../LICENSE")
    record = ""
    for path, data in files.items():
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        record += f"{path},sha256={digest},{len(data)}\n"
    files[f"{dist_info}/RECORD"] = (record + f"{dist_info}/RECORD,,\n").encode()

    path = os.path.join(out_dir, f"{name}-{tag}.whl")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for entry_name, data in files.items():
            entry = zipfile.ZipInfo(entry_name, time.gmtime(EPOCH)[:6])
            entry.external_attr = (0o755 if re.search(r"\.so(\.1)?$", entry_name) else
                                   0o644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(entry, data)
    print(path)


def sdist(version, out_dir, source_dir):
    name = f"vintrel-{version}"
    files = package_files(version)
    for entry in ("pyproject.toml", "setup.py", "_vintrel.c", "README.md"):
        files[entry] = read(entry, version)
    files["PKG-INFO"] = metadata(version)
    for entry, origin in (("LICENSE", "LICENSE"), ("csrc/src/vintrel.cpp", "src/vintrel.cpp"),
                          ("csrc/src/vintrel_columns.h", "src/vintrel_columns.h"),
                          ("csrc/cmake/library.cmake", "cmake/library.cmake"),
                          ("csrc/include/vintrel.h", "include/vintrel.h")):
        with open(os.path.join(source_dir, origin), "rb") as f:
            files[entry] = f.read()
    folders = {name}
    for entry in files:
        parts = entry.split("/")[:-1]
        folders |= {"/".join([name] + parts[:i + 1]) for i in range(len(parts))}
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.PAX_FORMAT) as tar:
        def add(entry, data=None):
            info = tarfile.TarInfo(entry)
            info.mtime, info.uid, info.gid, info.uname, info.gname = EPOCH, 0, 0, "", ""
            if data is None:
                info.type, info.mode = tarfile.DIRTYPE, 0o755
                tar.addfile(info)
            else:
                info.size, info.mode = len(data), 0o644
                tar.addfile(info, io.BytesIO(data))
        for folder in sorted(folders):
            add(folder)
        for entry in sorted(files):
            add(f"{name}/{entry}", files[entry])
    path = os.path.join(out_dir, f"{name}.tar.gz")
    with open(path, "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=EPOCH) as z:
            z.write(buffer.getvalue())
    print(path)


{"wheel": wheel, "sdist": sdist}[sys.argv[1]](*sys.argv[2:])
