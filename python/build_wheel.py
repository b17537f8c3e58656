"""Builds the vintrel wheel from a built library: the package of this folder with the library
inside, named and tagged as PEP 427 and the manylinux policy describe. Needs nothing but Python.

  build_wheel.py LIBRARY VERSION READELF OUT_DIR

VERSION is the build's, which CMake reads from the header. The platform tag is manylinux_2_5 (alias manylinux1), the oldest
there is: the library asks for nothing newer than glibc 2.2.5, which this checks in its version
needs, and for no other library but libc. Entries carry SOURCE_DATE_EPOCH's time when it is set,
else a fixed one, so that the wheel is the same bytes on every rebuild.
"""
import base64
import hashlib
import os
import re
import subprocess
import sys
import time
import zipfile

library, version, readelf, out_dir = sys.argv[1:5]
here = os.path.dirname(os.path.abspath(__file__))

# What the library asks of the system: libc alone, and glibc's symbol versions up to 2.5.
dynamic = subprocess.run([readelf, "-d", "-W", library], capture_output=True, text=True,
                         check=True).stdout
needed = re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)
if needed != ["libc.so.6"]:
    sys.exit(f"{library} needs {needed}: a manylinux wheel may need only libc")
versions = subprocess.run([readelf, "-V", "-W", library], capture_output=True, text=True,
                          check=True).stdout
glibc = sorted({tuple(int(n) for n in v.split(".")) for v in re.findall(r"GLIBC_([\d.]+)", versions)})
if not glibc or glibc[-1] > (2, 5):
    sys.exit(f"{library} needs glibc {glibc}: newer than the manylinux_2_5 tag allows")
machine = re.search(r"Machine:\s+(.+)", subprocess.run(
    [readelf, "-h", library], capture_output=True, text=True, check=True).stdout).group(1)
arch = {"Advanced Micro Devices X86-64": "x86_64", "AArch64": "aarch64"}[machine.strip()]
tag = f"py3-none-manylinux_2_5_{arch}.manylinux1_{arch}"

name = f"vintrel-{version}"
dist_info = f"{name}.dist-info"
with open(os.path.join(here, "README.md")) as f:
    readme = f.read()
files = {
    "vintrel/__init__.py": open(os.path.join(here, "vintrel", "__init__.py"), "rb").read()
    .replace(b"@VERSION@", version.encode()),
    "vintrel/py.typed": b"",
    "vintrel/libvintrel.so.1": open(library, "rb").read(),
    f"{dist_info}/METADATA": (
        "Metadata-Version: 2.1\n"
        "Name: vintrel\n"
        f"Version: {version}\n"
        "Summary: Gregorian date validity and inclusive date ranges, exact for every 32-bit year\n"
        "License: MIT\n"
        "Requires-Python: >=3.8\n"
        "Classifier: License :: OSI Approved :: MIT License\n"
        "Classifier: Operating System :: POSIX :: Linux\n"
        "Classifier: Typing :: Typed\n"
        "Description-Content-Type: text/markdown\n\n" + readme).encode(),
    f"{dist_info}/WHEEL": (
        "Wheel-Version: 1.0\n"
        "Generator: vintrel build_wheel.py\n"
        "Root-Is-Purelib: false\n"
        + "".join(f"Tag: py3-none-{platform}\n" for platform in tag.split("-")[2].split("."))
    ).encode(),
    f"{dist_info}/LICENSE": open(os.path.join(here, "..", "LICENSE"), "rb").read(),
}
record = ""
for path, data in files.items():
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    record += f"{path},sha256={digest},{len(data)}\n"
files[f"{dist_info}/RECORD"] = (record + f"{dist_info}/RECORD,,\n").encode()

epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))  # 1980-01-01, zip's first day

stamp = time.gmtime(max(epoch, 315532800))[:6]
wheel = os.path.join(out_dir, f"{name}-{tag}.whl")
with zipfile.ZipFile(wheel, "w", zipfile.ZIP_DEFLATED) as z:
    for path, data in files.items():
        entry = zipfile.ZipInfo(path, stamp)
        entry.external_attr = (0o755 if path.endswith(".so.1") else 0o644) << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(entry, data)
print(wheel)
