#!/usr/bin/env python3
"""Checks that every source of a unity build compiles on its own.

The test build compiles each target's sources in batches (VELMAR_UNITY, top
CMakeLists.txt): one file of a batch sees every include of the files before
it, so a source that lacks an include of its own still compiles there, and
fails only in a build of single sources (the default configuration, or a
developer's). This check compiles each source that follows another in its
batch alone, syntax only (no code is made), with its batch's own command
from BUILD_DIR/compile_commands.json: the same flags, defines and
precompiled header. The first source of a batch has nothing before it, so
the build itself compiled it as it stands alone. The headers of the
precompiled header are the standard library's only, so it hides no include
of the project's own.

The compiles run as a Ninja build of their own in BUILD_DIR/alone, so a
second run checks only what changed since (each source's headers come from
the compiler's dependency file). Run it after the build, which makes the
precompiled headers.

Usage: check_sources_alone.py BUILD_DIR [-j JOBS]   (exit 1 when a source
         fails alone; the compiler's messages name it)
       check_sources_alone.py --self-test
         (a small CMake project whose one source compiles only beside its
         neighbour, and the same project mended)
"""
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

UNITY_SOURCE = re.compile(r"/Unity/unity_\w+_(?:cxx\.cxx|c\.c)$")
UNITY_MEMBER = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def cache_value(build_dir, name):
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return None


def alone_command(command, unity_file, source):
    """The batch's compile command turned into a syntax-only compile of one
    of its sources: no object, no dependency file of the batch."""
    args = shlex.split(command)
    out, skip = [], False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD") or arg == unity_file:
            continue
        out.append(arg)
    return out + ["-fsyntax-only", source]


def batches(build_dir):
    """[(directory, unity file, command, [sources after the first])] of
    every batch of two or more sources in the build's compile database."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    found = []
    for entry in entries:
        unity = entry["file"]
        if not UNITY_SOURCE.search(unity.replace(os.sep, "/")):
            continue
        directory = entry["directory"]
        path = unity if os.path.isabs(unity) else os.path.join(directory, unity)
        with open(path, encoding="utf-8", errors="replace") as f:
            members = UNITY_MEMBER.findall(f.read())
        if len(members) < 2:
            continue
        command = entry.get("command") or shlex.join(entry["arguments"])
        found.append((directory, unity, command, members[1:]))
    return found


def ninja_escape(text):
    return text.replace("$", "$$").replace("\n", "$\n")


def ninja_path(text):
    return ninja_escape(text).replace(" ", "$ ").replace(":", "$:")


def write_ninja(build_dir, source_root):
    """Writes BUILD_DIR/alone/build.ninja (only when it changed); the number
    of sources it checks."""
    alone = os.path.join(build_dir, "alone")
    os.makedirs(alone, exist_ok=True)
    lines = [
        "# Written by tools/check_sources_alone.py: each source of a unity batch, alone.",
        "rule alone",
        "  command = $cmd -MD -MT $out -MF $out.d && touch $out",
        "  depfile = $out.d",
        "  deps = gcc",
        "  description = Alone $in",
        "",
    ]
    count = 0
    seen = set()
    for directory, unity, command, members in batches(build_dir):
        for source in members:
            rel = os.path.relpath(source, source_root) if source_root else source.lstrip("/")
            if rel.startswith(".."):
                rel = source.lstrip("/")
            # One source may sit in batches of several targets, each with
            # its own flags: each is checked, under a name that stays the
            # same from one run to the next.
            batch = hashlib.sha1(f"{directory}/{unity}".encode()).hexdigest()[:8]
            stamp = f"{rel}.{batch}.ok"
            if stamp in seen:
                continue
            seen.add(stamp)
            cmd = "cd " + shlex.quote(directory) + " && " + shlex.join(alone_command(command, unity, source))
            # The stamp's own folder exists before the compiler writes beside it.
            folder = os.path.dirname(os.path.join(alone, stamp))
            os.makedirs(folder, exist_ok=True)
            lines += [f"build {ninja_path(os.path.join(alone, stamp))}: alone {ninja_path(source)}",
                      f"  cmd = {ninja_escape(cmd)}"]
            count += 1
    text = "\n".join(lines) + "\n"
    path = os.path.join(alone, "build.ninja")
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return count
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return count


def check(build_dir, jobs):
    build_dir = os.path.abspath(build_dir)
    if not os.path.isfile(os.path.join(build_dir, "compile_commands.json")):
        print(f"{build_dir}: no compile_commands.json (configure the build first)")
        return 1
    source_root = cache_value(build_dir, "CMAKE_HOME_DIRECTORY")
    count = write_ninja(build_dir, source_root)
    if count == 0:
        print("check_sources_alone: the build compiles no sources in batches: nothing to check")
        return 0
    ninja = cache_value(build_dir, "CMAKE_MAKE_PROGRAM") or shutil.which("ninja") or "ninja"
    if not (os.path.isfile(ninja) or shutil.which(ninja)):
        ninja = shutil.which("ninja") or ninja
    result = subprocess.run([ninja, "-C", os.path.join(build_dir, "alone"), "-k", "0", f"-j{jobs}"])
    if result.returncode != 0:
        print("check_sources_alone: the sources above compile only beside others of their unity batch: "
              "give each the includes it uses")
        return 1
    print(f"check_sources_alone: the {count} sources that follow another in a unity batch compile on their own")
    return 0


def self_test():
    """A project of two sources in one batch, the second using a type only
    the first one's header declares: the check names the second; with the
    include added it passes."""
    cmake = shutil.which("cmake")
    if not cmake or not shutil.which("ninja"):
        print("self-test: needs cmake and ninja")
        return 1
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        os.makedirs(src)

        def write(name, text):
            with open(os.path.join(src, name), "w", encoding="utf-8") as f:
                f.write(text)

        write("CMakeLists.txt", "cmake_minimum_required(VERSION 3.16)\nproject(Alone CXX)\n"
                                "set(CMAKE_EXPORT_COMPILE_COMMANDS ON)\nset(CMAKE_UNITY_BUILD ON)\n"
                                "add_library(alone STATIC first.cpp second.cpp third.cpp)\n")
        write("shape.h", "#pragma once\nstruct Shape { int corners; };\n")
        write("first.cpp", '#include "shape.h"\nint First() { return Shape{3}.corners; }\n')
        write("second.cpp", "int Second() { return Shape{4}.corners; }\n")  # leans on first.cpp's include
        write("third.cpp", '#include "shape.h"\nint Third() { return Shape{5}.corners; }\n')
        build = os.path.join(root, "build")
        configure = subprocess.run([cmake, "-S", src, "-B", build, "-G", "Ninja"], capture_output=True, text=True)
        made = configure.returncode == 0 and subprocess.run(
            [cmake, "--build", build], capture_output=True, text=True).returncode == 0
        if not made:
            print("self-test: the unity build of the small project failed\n" + configure.stdout + configure.stderr)
            return 1
        found = subprocess.run([sys.executable, __file__, build, "-j", "2"], capture_output=True, text=True)
        named = found.stdout + found.stderr
        if found.returncode != 1 or "second.cpp" not in named or "first.cpp:" in named or "third.cpp:" in named:
            print(f"self-test: second.cpp lacks its include, the check said (exit {found.returncode}):\n{named}")
            return 1
        write("second.cpp", '#include "shape.h"\nint Second() { return Shape{4}.corners; }\n')
        again = subprocess.run([sys.executable, __file__, build, "-j", "2"], capture_output=True, text=True)
        if again.returncode != 0 or "the 2 sources" not in again.stdout:
            print(f"self-test: the mended project, the check said (exit {again.returncode}):\n"
                  + again.stdout + again.stderr)
            return 1
    return 0


def main():
    args = sys.argv[1:]
    if args == ["--self-test"]:
        return self_test()
    jobs = os.cpu_count() or 2
    if len(args) == 3 and args[1] == "-j" and args[2].isdigit():
        jobs = int(args[2])
    elif len(args) != 1:
        print(__doc__)
        return 2
    return check(args[0], jobs)


if __name__ == "__main__":
    sys.exit(main())
