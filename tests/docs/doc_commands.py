"""The documents' commands, run as written, so that they cannot go stale.

  doc_commands.py user SOURCE_DIR           the README's build, install and build-against blocks
  doc_commands.py requirements SOURCE_DIR BUILD_DIR PRESET
                                            the installer's list for PRESET against what the
                                            checks of BUILD_DIR (a configure of PRESET) need, and
                                            the installer's command as the documents give it
  doc_commands.py contributor SOURCE_DIR    docs/development.md's cross and x86-64-v2 builds,
                                            and the callers' ctest command of docs/callers.md
                                            (minutes)
  doc_commands.py snippet SOURCE_DIR LANG   prints the README's LANG block under "Calling from
                                            other languages", which the package tests run

A block is found by the heading it stands under and its place there, never copied here. Each
runs with bash -e in a fresh copy of the source tree, with HOME a scratch folder, so that nothing
of this machine's or this build's is touched.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

mode, source = sys.argv[1], os.path.abspath(sys.argv[2])


def read(path):
    with open(os.path.join(source, path)) as f:
        return f.read()


def section(doc, heading):
    """The text under a heading line, up to the next heading of the same or a higher level."""
    level = heading.split(" ")[0]
    m = re.search(rf"^{re.escape(heading)}\n(.*?)(?=^#{{1,{len(level)}}} |\Z)", doc,
                  re.MULTILINE | re.DOTALL)
    if not m:
        sys.exit(f"no section '{heading}'")
    return m.group(1)


def blocks(text, language):
    return re.findall(rf"^```{language}\n(.*?)^```", text, re.MULTILINE | re.DOTALL)


def run(script, cwd, env):
    print(f"$ (in {cwd})\n{script.rstrip()}", flush=True)
    done = subprocess.run(["bash", "-e", "-c", script], cwd=cwd, env=env, text=True,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        print(done.stdout)
        sys.exit(f"failed ({done.returncode})")
    return done.stdout


def fresh_tree(work):
    """A copy of the source tree without its build folders, as a new clone would be."""
    tree = os.path.join(work, "vintrel")
    shutil.copytree(source, tree, symlinks=True,
                    ignore=shutil.ignore_patterns(".git", "build", "node_modules"))
    return tree


def scratch_env(work):
    env = dict(os.environ)
    env["HOME"] = os.path.join(work, "home")
    os.makedirs(env["HOME"])
    # A reader's shell has none of this run's settings: not the exhaustive run's strengths either.
    for name in list(env):
        if name.startswith("VINTREL_") or name in ("PKG_CONFIG_PATH", "LD_LIBRARY_PATH",
                                                   "CMAKE_PREFIX_PATH", "MAKEFLAGS"):
            del env[name]
    return env


def user():
    readme = read("README.md")
    expected = read("examples/expected_output.txt")
    with tempfile.TemporaryDirectory(prefix="vintrel-docs-") as work:
        env = scratch_env(work)
        tree = fresh_tree(work)
        # From source: the first block, into $HOME/.local. The second needs root: it is the
        # same install into the default prefix, which the package tests cover.
        from_source = blocks(section(readme, "### From source"), "sh")
        run(from_source[0], tree, env)

        against = section(readme, "### Building against it")
        app = os.path.join(work, "app")
        os.makedirs(app)
        shutil.copy(os.path.join(source, "examples", "worked_example.c"),
                    os.path.join(app, "app.c"))
        # pkg-config: the block compiles and runs the program.
        out = run(blocks(against, "sh")[0], app, env)
        if out != expected:
            sys.exit(f"pkg-config program printed:\n{out}")
        # CMake: the block is the body of a consumer's CMakeLists.txt, configured as the text
        # says for the home install.
        consumer = os.path.join(work, "consumer")
        os.makedirs(consumer)
        shutil.copy(os.path.join(app, "app.c"), consumer)
        with open(os.path.join(consumer, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\nproject(app C)\n"
                    "add_executable(app app.c)\n" + blocks(against, "cmake")[0])
        if "-DCMAKE_PREFIX_PATH=$HOME/.local" not in against:
            sys.exit("the CMake text no longer names the home install's prefix")
        run("cmake -S . -B build -DCMAKE_PREFIX_PATH=$HOME/.local\ncmake --build build\n"
            "./build/app > out.txt", consumer, env)
        with open(os.path.join(consumer, "out.txt")) as f:
            if f.read() != expected:
                sys.exit("the CMake consumer printed something else")
    print("the README's commands work as written")


def requirements():
    build, preset = sys.argv[3], sys.argv[4]
    installer = os.path.join(source, "tools", "install-requirements")
    failures = []
    # What this build's checks named, found or not, and what the preset's configure needs: the
    # installer, which configures the preset afresh, must list all of it.
    with open(os.path.join(build, "requirements.txt")) as f:
        named = [line.split(" ", 1) for line in f.read().splitlines() if line]
    checks = [what for kind, what in named if kind == "debian"]
    if not checks:
        failures.append(f"{build}/requirements.txt names no Debian package")
    presets = subprocess.run(["cmake", "-P", os.path.join(source, "tools", "presets.cmake"),
                              "needs", preset], capture_output=True, text=True, check=True)
    configure = [p for line in presets.stdout.splitlines() if line.startswith("debian ")
                 for p in line.split()[1:]]
    listed = subprocess.run([installer, "--list", preset], capture_output=True, text=True)
    if listed.returncode != 0:
        failures.append(f"{installer} --list {preset} failed:\n{listed.stderr}")
    for package in configure + checks:
        if package not in listed.stdout.split():
            failures.append(f"--list {preset} leaves out {package}")
    # The documents give the command as the configure summary does, without sudo: it asks for
    # root itself.
    quick = blocks(section(read("README.md"), "## Quick start"), "sh")[0].splitlines()[0]
    if not quick.startswith("tools/install-requirements default "):
        failures.append(f"the README's first command is '{quick}'")
    guide = section(read("docs/development.md"), "## Requirements")
    for command in ("tools/install-requirements --list PRESET", "tools/install-requirements default"):
        if command not in guide:
            failures.append(f"the guide's requirements no longer show '{command}'")
    if "sudo tools/install-requirements" in read("README.md") + guide:
        failures.append("a document still runs the installer through sudo")
    if failures:
        sys.exit("\n".join(failures))
    print(f"tools/install-requirements --list {preset} holds the {len(configure)} packages its "
          f"configure needs and the {len(checks)} its checks name")


def contributor():
    guide = read("docs/development.md")
    # The callers' command, from the source folder, over the build that ran before.
    callers = re.search(r"`(ctest --test-dir build/default -L callers)`", read("docs/callers.md"))
    if not callers:
        sys.exit("docs/callers.md no longer gives the callers' ctest command")
    print(run(callers.group(1), source, dict(os.environ))[-400:])
    # Another target: the cross build's block, in a fresh tree.
    with tempfile.TemporaryDirectory(prefix="vintrel-docs-") as work:
        env = scratch_env(work)
        out = run(blocks(section(guide, "## Targets"), "sh")[0], fresh_tree(work), env)
        print(out[-400:])
    # A build for x86-64-v2 compiles the SSE4 lane form: its vintrel shuffles bytes.
    with tempfile.TemporaryDirectory(prefix="vintrel-docs-") as work:
        tree = fresh_tree(work)
        print(run(blocks(section(guide, "## Forms of vintrel"), "sh")[0], tree,
                  scratch_env(work))[-400:])
        code = subprocess.run(["objdump", "-d", "--no-show-raw-insn",
                               os.path.join(tree, "build/v2/libvintrel.so")],
                              capture_output=True, text=True, check=True).stdout
        body = code[code.index("<vintrel>:"):].split("\n\n")[0]
        if "pshufb" not in body:
            sys.exit("the x86-64-v2 build of the guide did not compile the lane form")
    print("the guide's commands work as written")


def snippet():
    found = blocks(section(read("README.md"), "## Calling from other languages"), sys.argv[3])
    if not found:
        sys.exit(f"no {sys.argv[3]} block under the README's 'Calling from other languages'")
    print(found[0], end="")


{"user": user, "requirements": requirements, "contributor": contributor,
 "snippet": snippet}[mode]()
