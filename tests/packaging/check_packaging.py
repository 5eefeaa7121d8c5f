#!/usr/bin/env python3
"""Checks what a build installs and the release archives CPack makes of it.

Usage:
  check_packaging.py install BUILD [--version V] [--cmake CMAKE] [--cc CC]
      installs BUILD into an empty prefix, then: the files are there, bin/corvane runs a script,
      a C program builds with `pkg-config --cflags --libs squirrel` alone and runs, and a C-only
      CMake project builds with find_package(squirrel) under both sets of target names.
  check_packaging.py archives BUILD [--version V] --kind windows|linux|armhf [--cpack CPACK] [--out DIR]
      runs cpack in BUILD (packages into DIR, else a temporary folder) and checks each archive's
      files, the programs' machine and version, and the .deb's control fields.
V defaults to the build's package version. Exits 77 (skipped) where a tool it needs is missing.
"""

import argparse
import gzip
import io
import lzma
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EMBEDDING = os.path.join(ROOT, "examples", "embedding")
SKIP = 77

HEADERS = ["squirrel.h", "sqconfig.h", "sqstdaux.h", "sqstdio.h", "sqstdblob.h", "sqstdmath.h",
           "sqstdstring.h", "sqstdsystem.h", "corvane_version.h"]
DOCS = ["share/doc/corvane/LICENSE", "share/doc/corvane/README.md"]
PROGRAMS = ["bin/corvane", "bin/corvane-arm"]
DEVEL = ["include/" + h for h in HEADERS] + [
    "lib/libsquirrel.a", "lib/libsqstdlib.a", "lib/pkgconfig/squirrel.pc",
    "lib/cmake/squirrel/squirrel-config.cmake", "lib/cmake/squirrel/squirrel-config-version.cmake",
    "lib/cmake/squirrel/SquirrelTargets.cmake"]
EMBED_OUTPUT = "describe(21) = 21 doubled by the host is 42"


class Failure(Exception):
    pass


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if r.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed ({r.returncode}):\n{r.stdout[-2000:]}")
    return r.stdout


def check_files(have, want, where):
    missing = [f for f in want if f not in have]
    if missing:
        raise Failure(f"{where} lacks {missing}; it has {sorted(have)}")


def check_version(data, version, what):
    if f"corvane {version}".encode() not in data:
        raise Failure(f"{what} does not carry 'corvane {version}'")


def machine(data):
    """The machine an ELF or PE executable is for."""
    if data[:4] == b"\x7fELF":
        return {40: "arm", 62: "x86_64"}.get(int.from_bytes(data[18:20], "little"), "other")
    if data[:2] == b"MZ":
        pe = int.from_bytes(data[0x3C:0x40], "little")
        return {0x8664: "x86_64", 0x14C: "x86"}.get(int.from_bytes(data[pe + 4:pe + 6], "little"), "other")
    return "unknown"


def check_install(opts):
    pkg_config = shutil.which("pkg-config")
    if not pkg_config:
        print("SKIP: no pkg-config")
        return SKIP
    work = tempfile.mkdtemp(prefix="corvane-install-")
    try:
        prefix = os.path.join(work, "prefix")
        run([opts.cmake, "--install", opts.build, "--prefix", prefix])
        have = {os.path.relpath(os.path.join(d, f), prefix) for d, _, fs in os.walk(prefix) for f in fs}
        check_files(have, PROGRAMS + DOCS + DEVEL, "the install")
        for p in PROGRAMS:
            with open(os.path.join(prefix, p), "rb") as f:
                check_version(f.read(), opts.version, p)
        with open(os.path.join(prefix, "include", "corvane_version.h")) as f:
            if f'#define CORVANE_VERSION "{opts.version}"' not in f.read():
                raise Failure("corvane_version.h has another version")

        # bin/corvane runs a script, named on the command line and at its prompt
        scripts = os.path.join(work, "scripts")
        os.mkdir(scripts)
        with open(os.path.join(scripts, "hi.nut"), "w") as f:
            f.write('print("hi from " + "the install\\n");\n')
        r = subprocess.run([os.path.join(prefix, "bin", "corvane"), "hi.nut"], input="hi\nquit\n",
                           stdout=subprocess.PIPE, text=True, cwd=scripts, timeout=30)
        if r.returncode != 0 or r.stdout.count("hi from the install") != 2:
            raise Failure(f"bin/corvane: status {r.returncode}, output {r.stdout!r}")

        # a C program with the pkg-config file alone
        env = dict(os.environ, PKG_CONFIG_PATH="", PKG_CONFIG_LIBDIR=os.path.join(prefix, "lib", "pkgconfig"))
        flags = run([pkg_config, "--cflags", "--libs", "squirrel"], env=env).split()
        embed = os.path.join(work, "embed")
        run([opts.cc, os.path.join(EMBEDDING, "host.c"), "-o", embed] + flags)
        out = run([embed], cwd=EMBEDDING)
        if EMBED_OUTPUT not in out:
            raise Failure(f"the pkg-config build printed {out!r}")
        # every module of the library, from C, with the same flags
        modules = os.path.join(work, "every_module")
        run([opts.cc, os.path.join(HERE, "every_module.c"), "-o", modules] + flags)
        out = run([modules], cwd=work)
        if "every module: ok" not in out:
            raise Failure(f"the program using every module printed {out!r}")

        # a C-only CMake project, with the package's names and the library's newer ones
        project = os.path.join(work, "c-only")
        os.mkdir(project)
        host_c = os.path.join(EMBEDDING, "host.c").replace("\\", "/")
        with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.20)\n"
                    "project(c_only LANGUAGES C)\n"
                    "find_package(squirrel 3.1 REQUIRED)\n"
                    f"add_executable(embed_package {host_c})\n"
                    "target_link_libraries(embed_package PRIVATE Squirrel::sqstdlib Squirrel::squirrel)\n"
                    f"add_executable(embed_aliases {host_c})\n"
                    "target_link_libraries(embed_aliases PRIVATE squirrel::sqstdlib squirrel::squirrel)\n"
                    f"add_executable(embed_static {host_c})\n"
                    "target_link_libraries(embed_static PRIVATE squirrel::sqstdlib_static squirrel::squirrel_static)\n")
        build = os.path.join(work, "c-only-build")
        run([opts.cmake, "-S", project, "-B", build, f"-DCMAKE_PREFIX_PATH={prefix}",
             f"-DCMAKE_C_COMPILER={opts.cc}", "-DCMAKE_BUILD_TYPE=Release"])
        run([opts.cmake, "--build", build])
        for exe in ("embed_package", "embed_aliases", "embed_static"):
            out = run([os.path.join(build, exe)], cwd=EMBEDDING)
            if EMBED_OUTPUT not in out:
                raise Failure(f"{exe} printed {out!r}")
        print(f"install: {len(have)} files, bin/corvane runs, pkg-config and C-only CMake builds run")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def read_ar(path):
    """The members of an ar archive (a .deb) by name."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"!<arch>\n":
        raise Failure(f"{path} is not an ar archive")
    members, at = {}, 8
    while at + 60 <= len(data):
        name = data[at:at + 16].decode().strip().rstrip("/")
        size = int(data[at + 48:at + 58].decode().strip())
        members[name] = data[at + 60:at + 60 + size]
        at += 60 + size + (size & 1)
    return members


def open_tar(name, blob):
    if name.endswith(".gz"):
        blob = gzip.decompress(blob)
    elif name.endswith(".xz"):
        blob = lzma.decompress(blob)
    elif name.endswith(".zst"):
        raise Failure(f"{name}: zstd is not read here")
    return tarfile.open(fileobj=io.BytesIO(blob))


def check_deb(path, version):
    members = read_ar(path)
    control = next((m for m in members if m.startswith("control.tar")), None)
    data = next((m for m in members if m.startswith("data.tar")), None)
    if not control or not data:
        raise Failure(f"{path}: members {sorted(members)}")
    with open_tar(control, members[control]) as t:
        text = t.extractfile(next(m for m in t.getmembers() if m.name.lstrip("./") == "control")).read().decode()
    fields = dict(line.split(": ", 1) for line in text.splitlines() if ": " in line and not line.startswith(" "))
    for key, want in (("Package", "corvane"), ("Version", version), ("Architecture", "armhf")):
        if fields.get(key) != want:
            raise Failure(f"{path}: {key} is {fields.get(key)!r}, not {want!r}")
    if not fields.get("Depends", "").startswith("libc6"):
        raise Failure(f"{path}: Depends {fields.get('Depends')!r}")
    with open_tar(data, members[data]) as t:
        files = {m.name.lstrip("./"): m for m in t.getmembers() if m.isfile()}
        want = ["usr/" + p for p in PROGRAMS + DOCS]
        check_files(files, want, path)
        if sorted(files) != sorted(want):
            raise Failure(f"{path} holds more than the programs: {sorted(files)}")
        for p in PROGRAMS:
            blob = t.extractfile(files["usr/" + p]).read()
            if machine(blob) != "arm":
                raise Failure(f"{path}: {p} is for {machine(blob)}")
            check_version(blob, version, p)
    return sorted(files)


def check_archives(opts):
    cpack = opts.cpack or shutil.which("cpack")
    if not cpack:
        print("SKIP: no cpack")
        return SKIP
    out = os.path.abspath(opts.out or tempfile.mkdtemp(prefix="corvane-packages-"))
    try:
        if os.path.isdir(out):
            for f in os.listdir(out):
                if f.endswith((".zip", ".tar.gz", ".deb")):
                    os.remove(os.path.join(out, f))
        run([cpack, "-B", out], cwd=opts.build)
        v = opts.version
        if opts.kind == "windows":
            want = {f"corvane-{v}-windows-x86_64.zip"}
        else:
            arch = "armhf" if opts.kind == "armhf" else "x86_64"
            want = {f"corvane-{v}-linux-{arch}.tar.gz"} | ({f"corvane_{v}_armhf.deb"} if arch == "armhf" else set())
        made = {f for f in os.listdir(out) if f.endswith((".zip", ".tar.gz", ".deb"))}
        if made != want:
            raise Failure(f"cpack made {sorted(made)}, expected {sorted(want)}")
        for name in sorted(made):
            path = os.path.join(out, name)
            if name.endswith(".zip"):
                top = name[:-4] + "/"
                with zipfile.ZipFile(path) as z:
                    files = {n[len(top):]: n for n in z.namelist() if not n.endswith("/")}
                    expect = ["corvane.exe", "corvane-arm.exe", "LICENSE", "README.md"]
                    if sorted(files) != sorted(expect):
                        raise Failure(f"{name} holds {sorted(files)}, expected {sorted(expect)}")
                    for exe in expect[:2]:
                        blob = z.read(files[exe])
                        if machine(blob) != "x86_64":
                            raise Failure(f"{name}: {exe} is for {machine(blob)}")
                        check_version(blob, v, exe)
                        if f"ProductVersion\0{v}".encode("utf-16-le") not in blob:
                            raise Failure(f"{name}: {exe} has no version resource of {v}")
                listing = sorted(files)
            elif name.endswith(".tar.gz"):
                top = name[:-7] + "/"
                with tarfile.open(path) as t:
                    files = {m.name[len(top):]: m for m in t.getmembers() if m.isfile() and m.name.startswith(top)}
                    check_files(files, PROGRAMS + DOCS + DEVEL, name)
                    for p in PROGRAMS:
                        blob = t.extractfile(files[p]).read()
                        want_machine = "arm" if opts.kind == "armhf" else "x86_64"
                        if machine(blob) != want_machine:
                            raise Failure(f"{name}: {p} is for {machine(blob)}")
                        check_version(blob, v, p)
                listing = sorted(files)
            else:
                listing = check_deb(path, v)
            print(f"{name}: {', '.join(listing)}")
        return 0
    finally:
        if not opts.out:
            shutil.rmtree(out, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["install", "archives"])
    parser.add_argument("build")
    parser.add_argument("--version", help="default: the build's CPACK_PACKAGE_VERSION")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cc", default="cc")
    parser.add_argument("--cpack")
    parser.add_argument("--kind", choices=["windows", "linux", "armhf"], default="linux")
    parser.add_argument("--out")
    opts = parser.parse_args()
    opts.build = os.path.abspath(opts.build)
    if not opts.version:
        with open(os.path.join(opts.build, "CPackConfig.cmake")) as f:
            m = re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]+)"\)', f.read())
        opts.version = m.group(1)
    try:
        return check_install(opts) if opts.what == "install" else check_archives(opts)
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL: {e}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
