#!/usr/bin/env python3
"""Checks every #include of the source tree against the layer tables of
docs/ARCHITECTURE.md ("Layers and includes").

A quoted include names a file from the source root ("platform/core/types.h");
it must exist and lie in the including module, or in a module the table lets
it include, or be a file the table names itself (a module's public header:
"device/services/facade/DeviceFacade.h" lets in that file of its module and
no other). Angle includes of outside libraries (anything but a C++ standard
header) are allowed below platform/, in tools/, in benchmarks and in tests;
elsewhere the second table must name them. The modules' includes (tests and
benchmarks aside) must not form a cycle. No plug-in includes another
plug-in, whatever the table says. Every folder a row names exists. A
source that a CMakeLists.txt of another module compiles is checked for that
module too (its includes must be allowed to both), and no plug-in compiles
another plug-in's sources.

The same check reads the thread rule of the section "Threads": window,
program and toolkit code (plugins/, shell/, dialer/, updater/, ui/,
mms/composer and mms/preview; tests, the stand-in plug-in and the
updater's fetch engine aside) starts no thread in any form (std::thread or
std::jthread, alone or in a container, std::async, velmar::Thread,
pthread_create, CreateThread, _beginthread, AfxBeginThread): its long work
runs on the toolkit's job base, ui/toolkit/Job.cpp, the one file that
starts them. The section's table of files that still start one, each with
its reason, lets those files in; a file on it that starts none is a fault
too, so the list only shrinks.

Usage: check_includes.py SOURCE_DIR   (exit 1 with one line per fault)
       check_includes.py --self-test SOURCE_DIR
         (the rules of SOURCE_DIR's docs/ARCHITECTURE.md against a small
         tree whose faults are known)
"""
import fnmatch
import os
import re
import shutil
import sys
import tempfile

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
SECTION = "## Layers and includes"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CODE = re.compile(r"`([^`]+)`")


def read_tables(doc_path):
    """The two tables of the section: [(patterns, allowed)], [(headers, patterns)]."""
    with open(doc_path, encoding="utf-8") as f:
        text = f.read()
    start = text.find(SECTION)
    if start < 0:
        sys.exit(f"{doc_path}: no section '{SECTION}'")
    end = text.find("\n## ", start + len(SECTION))
    body = text[start:end if end >= 0 else len(text)]
    tables, current = [], None
    for line in body.splitlines():
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if current is None:
                current = []  # header row
                tables.append(current)
            elif not set("".join(cells)) <= set("-: "):
                current.append([CODE.findall(c) for c in cells])
        else:
            current = None
    if len(tables) < 2:
        sys.exit(f"{doc_path}: the section '{SECTION}' needs its two tables")
    layers = [(row[0], row[1]) for row in tables[0] if row and row[0]]
    outside = [(row[0], row[1]) for row in tables[1] if row and row[0]]
    return layers, outside


THREAD_SECTION = "## Threads"
THREAD_TABLE = "window or program file that still starts a thread"
# Every way C++ and the Windows vocabulary start a thread: a std::thread or
# std::jthread in any form (a variable, a temporary, a member, a container
# of them filled with emplace_back or push_back), std::async, the
# platform's velmar::Thread, pthread_create, CreateThread, _beginthread(ex)
# and AfxBeginThread. std::thread::id, std::this_thread and velmar::ThreadId
# start nothing.
THREAD_START = re.compile(r"\bstd::j?thread\b(?!\s*::)|\bstd::async\b|\bvelmar::Thread\b|\bpthread_create\b"
                          r"|\bCreateThread\b|\b_beginthread(?:ex)?\b|\bAfxBeginThread\b")
THREAD_FOLDERS = ("plugins/", "shell/", "dialer/", "updater/", "mms/composer/", "mms/preview/", "ui/")
THREAD_EXEMPT = ("plugins/standin/", "updater/fetchengine/")
# The toolkit's job base: the one file of window code that starts threads.
THREAD_BASE = "ui/toolkit/Job.cpp"
STRING = re.compile(r'"(?:[^"\\]|\\.)*"')


def code_lines(lines):
    """(number, code) of each line, without comments and string literals."""
    in_block = False
    for lineno, line in enumerate(lines, 1):
        line = STRING.sub('""', line.rstrip("\n"))
        code = ""
        while line:
            if in_block:
                end = line.find("*/")
                if end < 0:
                    line = ""
                else:
                    line, in_block = line[end + 2:], False
                continue
            start, comment = line.find("/*"), line.find("//")
            if comment >= 0 and (start < 0 or comment < start):
                code += line[:comment]
                break
            if start < 0:
                code += line
                break
            code, line, in_block = code + line[:start] + " ", line[start + 2:], True
        yield lineno, code


def read_thread_allowance(doc_path):
    """The files of the section "Threads" that may still start a thread:
    {path: reason}, from the table whose first column is THREAD_TABLE."""
    with open(doc_path, encoding="utf-8") as f:
        text = f.read()
    start = text.find(THREAD_SECTION + "\n")
    if start < 0:
        sys.exit(f"{doc_path}: no section '{THREAD_SECTION}'")
    end = text.find("\n## ", start + len(THREAD_SECTION))
    allowance, inside = {}, False
    for line in text[start:end if end >= 0 else len(text)].splitlines():
        if not line.startswith("|"):
            inside = False
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if cells[0].lower() == THREAD_TABLE:
            inside = True
        elif inside and not set("".join(cells)) <= set("-: "):
            for path in CODE.findall(cells[0]):
                allowance[path] = cells[1] if len(cells) > 1 else ""
    return allowance


def check_threads(root, rows_exist=True):
    """One line per thread started in window or program code outside the
    allowance, and per allowed file that starts none."""
    doc = os.path.join(root, "docs", "ARCHITECTURE.md")
    allowance = read_thread_allowance(doc)
    faults, starting = [], set()
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith(".") and not (rel_dir == "." and d.startswith("build")))
        for name in sorted(filenames):
            path = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
            if (not name.endswith(SOURCE_SUFFIXES) or is_test_path(path) or not path.startswith(THREAD_FOLDERS)
                    or path.startswith(THREAD_EXEMPT) or path == THREAD_BASE):
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for lineno, line in code_lines(f):
                    if not THREAD_START.search(line):
                        continue
                    starting.add(path)
                    if path not in allowance:
                        faults.append(f"{path}:{lineno}: window or program code starts a thread (run the work on the "
                                      f"toolkit's job base, ui/toolkit/Job.h)")
    for path, reason in sorted(allowance.items()):
        if not reason:
            faults.append(f"docs/ARCHITECTURE.md: {path} may start a thread but the table gives no reason")
        if path not in starting and (rows_exist or os.path.isfile(os.path.join(root, path))):
            faults.append(f"docs/ARCHITECTURE.md: {path} starts no thread any more: take it off the table of files "
                          f"that still start one")
    return faults


# The messages between windows (of the main program, the plug-ins and the
# programs it starts) are numbered once, in HOST_MESSAGES; window code names
# them. A constant of a window message or a message's parameter (UINT,
# WPARAM, LPARAM, #define) that repeats one of those numbers, a bare number
# of them on a line that sends, posts, maps or lists a message, and a bare
# request number (a WPARAM of the file) as a case label are faults.
# Resource ids (dialog templates, controls) share the numbers freely.
HOST_MESSAGES = "ui/toolkit/HostMessages.h"
HOST_MESSAGE = re.compile(r"inline constexpr (UINT|WPARAM) (\w+) = (\d+);")
CONTRACT_FOLDERS = THREAD_FOLDERS + ("tools/storagehost/",)
# A window's own message that happens to share a number with one of the
# file's, never sent to the window of the other: {path: names}.
CONTRACT_OWN = {
    "plugins/messages/MessagesIds.h": {"kMsgEditorSend"},  # the editor-notice window to its owner
}
MESSAGE_DECLARED = re.compile(r"\b(?:UINT|WPARAM|LPARAM)\s+(\w+)\s*=\s*(\d+)\b|#\s*define\s+(\w+)\s+(\d+)\b")
RESOURCE_ID = re.compile(r"(?:IDD|ID[A-Z]*_|kId|kTemplate)")
MESSAGE_LINE = re.compile(r"\b(?:WM_\w+|ON_MESSAGE\w*|(?:Send|Post)Message\w*|\w*Msg\w*|\w*Message)\b")
NUMBER = re.compile(r"(?<![\w.])(\d+)(?![\w.])")
CASE_LABEL = re.compile(r"\bcase\s+(\d+)\s*:")


def check_host_messages(root):
    """One line per window message number of HOST_MESSAGES written in
    window or program code outside it."""
    try:
        with open(os.path.join(root, HOST_MESSAGES), encoding="utf-8") as f:
            numbers = {m.group(3): (m.group(1), m.group(2)) for m in HOST_MESSAGE.finditer(f.read())}
    except OSError:
        return [f"{HOST_MESSAGES}: missing: the window messages between windows are numbered there"]
    faults = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith(".") and not (rel_dir == "." and d.startswith("build")))
        for name in sorted(filenames):
            path = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
            if (not name.endswith(SOURCE_SUFFIXES) or is_test_path(path) or path == HOST_MESSAGES
                    or not path.startswith(CONTRACT_FOLDERS)):
                continue
            own = CONTRACT_OWN.get(path, set())
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for lineno, line in code_lines(f):
                    found = set()
                    for m in MESSAGE_DECLARED.finditer(line):
                        constant, number = m.group(1) or m.group(3), m.group(2) or m.group(4)
                        if number in numbers and not RESOURCE_ID.match(constant) and constant not in own:
                            found.add(number)
                    if MESSAGE_LINE.search(line) and not MESSAGE_DECLARED.search(line):
                        found |= {n for n in NUMBER.findall(line) if numbers.get(n, ("",))[0] == "UINT"}
                    found |= {n for n in CASE_LABEL.findall(line) if numbers.get(n, ("",))[0] == "WPARAM"}
                    for number in sorted(found):
                        faults.append(f"{path}:{lineno}: {number} is a message between windows: name it "
                                      f"hostmsg::{numbers[number][1]} ({HOST_MESSAGES})")
    return faults


def module_of(path, patterns):
    """The module a file belongs to: the longest matching folder, with a
    trailing "/*" standing for each child folder. None when no row matches."""
    best = None
    for pattern in patterns:
        if pattern.endswith("/*"):
            base = pattern[:-2]
            if path.startswith(base + "/"):
                child = path[len(base) + 1:].split("/", 1)
                if len(child) == 2:  # a file inside a child folder
                    module = base + "/" + child[0]
                    key = (len(base) + 1, pattern, module)
                    if best is None or key[0] > best[0]:
                        best = key
        elif path.startswith(pattern + "/"):
            key = (len(pattern) + 2, pattern, pattern)
            if best is None or key[0] > best[0]:
                best = key
    return (best[1], best[2]) if best else (None, None)


def names_file(target):
    """A target that names one file rather than a module: its last part has
    a suffix."""
    return "." in target.rsplit("/", 1)[-1]


def allowed(module, targets, header=None):
    return any(t == header if names_file(t) else (t == module or fnmatch.fnmatchcase(module, t)) for t in targets)


def is_test_path(path):
    return "/tests/" in "/" + path


def plugin_of(module):
    """The plug-in a module is (plugins/<name>), or None."""
    parts = module.split("/") if module else []
    return "/".join(parts[:2]) if len(parts) >= 2 and parts[0] == "plugins" else None


SOURCE_WORD = re.compile(r'[^\s()"]+\.(?:c|cc|cpp)\b')


def cmake_sources(root, rel_dir, text):
    """The source files a CMakeLists.txt of `rel_dir` names that exist, as
    paths from the source root."""
    found = []
    text = re.sub(r"#.*", "", text)
    for word in SOURCE_WORD.findall(text):
        for var in ("${CMAKE_SOURCE_DIR}", "${PROJECT_SOURCE_DIR}"):
            if word.startswith(var):
                word = word[len(var):].lstrip("/")
                break
        else:
            word = word.replace("${CMAKE_CURRENT_SOURCE_DIR}", ".")
            if "$" in word:
                continue
            word = os.path.join(rel_dir, word)
        path = os.path.normpath(word).replace(os.sep, "/")
        if not path.startswith("..") and os.path.isfile(os.path.join(root, path)):
            found.append(path)
    return found


def check(root, rows_exist=True):
    """One line per fault of the tree at `root`; `rows_exist`: every folder
    and file a row names must exist (off for a tree that holds a few files
    only)."""
    layers, outside = read_tables(os.path.join(root, "docs", "ARCHITECTURE.md"))
    rules = {}
    for patterns, targets in layers:
        for p in patterns:
            rules[p] = targets
    test_extra = rules.pop("*/tests", [])
    patterns = list(rules)

    faults = []
    for pattern, targets in sorted(rules.items()):
        for t in targets:
            if rows_exist and names_file(t) and not os.path.isfile(os.path.join(root, t)):
                faults.append(f"docs/ARCHITECTURE.md: the row of {pattern} names \"{t}\", which does not exist")
    if rows_exist:
        for pattern, targets in [(p, None) for p in patterns] + [(t, None) for ts in rules.values() for t in ts]:
            base = pattern[:-2] if pattern.endswith("/*") else pattern
            if pattern == "*" or names_file(pattern):
                continue
            if not os.path.isdir(os.path.join(root, base)):
                fault = f"docs/ARCHITECTURE.md: a row names {pattern}, a folder that does not exist"
                if fault not in faults:
                    faults.append(fault)
    edges = {}
    compiled_by = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith(".") and not (rel_dir == "." and d.startswith("build")))
        if "CMakeLists.txt" in filenames and rel_dir != ".":
            cmake_dir = os.path.normpath(rel_dir).replace(os.sep, "/")
            owner_pattern, owner = module_of(cmake_dir + "/CMakeLists.txt", patterns)
            with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8", errors="replace") as f:
                for source in cmake_sources(root, cmake_dir, f.read()):
                    _, home = module_of(source, patterns)
                    if owner is None or home == owner:
                        continue
                    users = compiled_by.setdefault(source, [])
                    if (owner_pattern, owner, cmake_dir) not in users:
                        users.append((owner_pattern, owner, cmake_dir))
                    if plugin_of(owner) and plugin_of(home):
                        faults.append(f"{cmake_dir}/CMakeLists.txt: a plug-in may not compile another plug-in's "
                                      f"source {source}")
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith(".") and not (rel_dir == "." and d.startswith("build")))
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
            pattern, module = module_of(path, patterns)
            if module is None:
                faults.append(f"{path}: its folder is not in the table of docs/ARCHITECTURE.md")
                continue
            test = is_test_path(path)
            targets = rules[pattern] + (test_extra if test else [])
            product = not (test or path.startswith(("platform/", "tools/", "bench/")))
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, header = m.groups()
                    where = f"{path}:{lineno}"
                    if kind == "<":
                        if product and ("." in header or "/" in header):
                            if not any(any(fnmatch.fnmatchcase(header, h) for h in hs) and allowed(module, ms)
                                       for hs, ms in outside):
                                faults.append(f"{where}: <{header}> is an outside header that {module} may not include")
                        continue
                    if "/" not in header:
                        faults.append(f'{where}: "{header}" must be named from the source root')
                        continue
                    if not os.path.isfile(os.path.join(root, header)):
                        faults.append(f'{where}: "{header}" does not exist')
                        continue
                    _, target = module_of(header, patterns)
                    if target is None:
                        faults.append(f'{where}: "{header}" lies in no module of the table')
                        continue
                    if is_test_path(header) and not (test and target == module):
                        faults.append(f'{where}: "{header}" is test code of {target}')
                        continue
                    for user_pattern, user, by in [(pattern, module, None)] + compiled_by.get(path, []):
                        if target == user:
                            continue
                        user_targets = rules[user_pattern] + (test_extra if test else [])
                        via = f" (compiled by {by}/CMakeLists.txt)" if by else ""
                        if plugin_of(user) and plugin_of(target) and plugin_of(user) != plugin_of(target):
                            faults.append(f'{where}: a plug-in may not include another plug-in: {user} includes '
                                          f'{target} ("{header}"){via}')
                            continue
                        if not allowed(target, user_targets, header):
                            faults.append(f'{where}: {user} may not include {target} ("{header}"){via}')
                            continue
                        if not test and not path.startswith("bench/"):
                            edges.setdefault(user, {}).setdefault(target, where)

    # A cycle between modules, even one the table allows, is a fault.
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt, where in sorted(edges.get(node, {}).items()):
            if state.get(nxt) == 1:
                cycle = trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
                faults.append(f"{where}: modules include each other: {' -> '.join(cycle)}")
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = 2

    for node in sorted(edges):
        if node not in state:
            visit(node, [node])
    return faults + check_threads(root, rows_exist) + check_host_messages(root)


def self_test(source_root):
    """The include rules of `source_root` against a small tree: a plug-in
    and the main program reach the device layer through the facade's
    public header and the shared types only; a plug-in neither includes
    nor compiles another plug-in's files; a row names folders that exist;
    window and program code starts no thread but where the table of the
    section "Threads" lets it; a message number between windows is written
    in HostMessages.h only."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text=""):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

        os.makedirs(os.path.join(root, "docs"))
        doc_copy = os.path.join(root, "docs", "ARCHITECTURE.md")
        shutil.copy(os.path.join(source_root, "docs", "ARCHITECTURE.md"), doc_copy)
        if not read_thread_allowance(doc_copy):
            # No file is left on the list: the test lists two of its own, so
            # the rule that lets a listed file in and makes it leave the list
            # once it starts none is still tried.
            with open(doc_copy, encoding="utf-8") as f:
                text = f.read()
            table = (f"\n| {THREAD_TABLE} | why |\n|---|---|\n"
                     "| `shell/Legacy.cpp` | its work has yet to move onto a job |\n"
                     "| `updater/Done.cpp` | its work has yet to move onto a job |\n")
            at = text.find(THREAD_SECTION + "\n") + len(THREAD_SECTION) + 1
            with open(doc_copy, "w", encoding="utf-8") as f:
                f.write(text[:at] + table + text[at:])
        for header in ("device/services/facade/DeviceFacade.h", "device/services/facade/FacadeState.h",
                       "device/services/core/CBI_Base.h", "device/services/transport/PhoneTransport.h",
                       "device/store/localstore/CBI_DBOP.h", "device/store/localstore/LocalStoreInternal.h",
                       "device/store/cardformats/ContactEntry.h", "device/store/cardformats/CardFormats.h",
                       "device/types/MecTypes.h"):
            write(header)

        def includes(*headers):
            return "".join(f'#include "{h}"\n' for h in headers)

        write("plugins/demo/DemoPane.cpp", includes(
            "device/services/facade/DeviceFacade.h", "device/types/MecTypes.h", "device/services/core/CBI_Base.h",
            "device/services/facade/FacadeState.h", "device/services/transport/PhoneTransport.h",
            "device/store/cardformats/ContactEntry.h"))
        write("plugins/other/OtherRules.h")
        write("plugins/other/OtherRules.cpp", includes("plugins/other/OtherRules.h"))
        write("plugins/demo/DemoCompose.cpp", includes("plugins/other/OtherRules.h", "device/types/MecTypes.h"))
        write("plugins/demo/CMakeLists.txt",
              "velmar_library(DemoPane\n  SOURCES DemoPane.cpp DemoCompose.cpp ../other/OtherRules.cpp)  # x.cpp\n")
        write("plugins/demo/tests/demo_test.cpp", includes(
            "device/services/facade/DeviceFacade.h", "device/services/core/CBI_Base.h"))
        write("shell/Main.cpp", includes(
            "device/services/facade/DeviceFacade.h", "device/types/MecTypes.h",
            "device/services/transport/PhoneTransport.h"))
        write("shell/accountstore/Accounts.cpp", includes(
            "device/store/localstore/CBI_DBOP.h", "device/types/MecTypes.h",
            "device/store/localstore/LocalStoreInternal.h", "device/services/facade/DeviceFacade.h"))

        expected = [
            'plugins/demo/DemoCompose.cpp:1: a plug-in may not include another plug-in: plugins/demo includes '
            'plugins/other ("plugins/other/OtherRules.h")',
            "plugins/demo/CMakeLists.txt: a plug-in may not compile another plug-in's source plugins/other/OtherRules.cpp",
            'plugins/other/OtherRules.cpp:1: a plug-in may not include another plug-in: plugins/demo includes '
            'plugins/other ("plugins/other/OtherRules.h") (compiled by plugins/demo/CMakeLists.txt)',
            'plugins/demo/DemoPane.cpp:3: plugins/demo may not include device/services/core '
            '("device/services/core/CBI_Base.h")',
            'plugins/demo/DemoPane.cpp:4: plugins/demo may not include device/services/facade '
            '("device/services/facade/FacadeState.h")',
            'plugins/demo/DemoPane.cpp:5: plugins/demo may not include device/services/transport '
            '("device/services/transport/PhoneTransport.h")',
            'plugins/demo/DemoPane.cpp:6: plugins/demo may not include device/store/cardformats '
            '("device/store/cardformats/ContactEntry.h")',
            'plugins/demo/tests/demo_test.cpp:2: plugins/demo may not include device/services/core '
            '("device/services/core/CBI_Base.h")',
            'shell/Main.cpp:3: shell may not include device/services/transport '
            '("device/services/transport/PhoneTransport.h")',
            'shell/accountstore/Accounts.cpp:3: shell/accountstore may not include device/store/localstore '
            '("device/store/localstore/LocalStoreInternal.h")',
            'shell/accountstore/Accounts.cpp:4: shell/accountstore may not include device/services/facade '
            '("device/services/facade/DeviceFacade.h")',
        ]
        # Threads: window and program code starts none, tests and the fetch
        # engine aside; a file the table lets start one does, else it leaves
        # the table.
        # Each way a thread is started, one line each; the lines after them
        # name threads without starting one.
        starts = [
            "  std::thread watch([] {});",
            "  CreateThread(0, 0, 0, 0, 0, 0);",
            "  auto done = std::async(std::launch::async, [] { return 1; });",
            "  velmar::Thread worker([] {});",
            "  std::vector<std::thread> workers;",
            "  workers.emplace_back(std::thread{[] {}});",
            "  std::thread(Work).detach();",
            "  m_worker = std::jthread([] {});",
            "  pthread_create(&id, nullptr, Run, nullptr);",
            "  AfxBeginThread(Run, nullptr);",
            "  _beginthreadex(nullptr, 0, Run, nullptr, 0, nullptr);",
        ]
        harmless = [
            "  std::thread::id owner = std::this_thread::get_id();",
            "  velmar::ThreadId mine = velmar::CurrentThread();",
            "  unsigned cores = std::thread::hardware_concurrency();",
            "  Trace(\"std::thread ended\");  // never a std::thread of its own",
            "  /* a std::async would block here */ int n = 0;",
            "  /* a velmar::Thread",
            "     or a pthread_create */",
        ]
        write("dialer/DialWindow.cpp", "void Go() {\n" + "\n".join(starts + harmless) + "\n}\n")
        write("dialer/tests/dial_test.cpp", "std::thread t([] {});\n")
        write("updater/fetchengine/Fetch.cpp", "std::thread t([] {});\n")
        write("mms/preview/Preview.h", "// runs on the window's thread, never a std::thread of its own\n"
                                       "std::jthread later{[] {}};\n")
        # The toolkit is held to it too, but for its job base.
        write("ui/skin/ProgressBox.cpp", "void Show() { std::thread([] {}).detach(); }\n")
        write("ui/toolkit/Job.cpp", "void Job::Start() { run->thread = velmar::Thread(std::move(body)); }\n")
        fault = "window or program code starts a thread (run the work on the toolkit's job base, ui/toolkit/Job.h)"
        expected += [f"dialer/DialWindow.cpp:{n}: {fault}" for n in range(2, 2 + len(starts))]
        expected += [f"mms/preview/Preview.h:2: {fault}", f"ui/skin/ProgressBox.cpp:1: {fault}"]
        # Messages between windows: named from HostMessages.h only. Resource
        # ids of the same numbers and the file itself are no fault.
        os.makedirs(os.path.join(root, "ui", "toolkit"), exist_ok=True)
        shutil.copy(os.path.join(source_root, HOST_MESSAGES), os.path.join(root, HOST_MESSAGES))
        write("platform/core/types.h")
        write("shell/QuitLinks.cpp", "\n".join([
            "constexpr UINT WM_WANLINKER_QUIT = 2005;",
            "#define WM_MMS_EDITOR_QUIT 2010",
            "  ::PostMessageW(dialer, 2005, 0, 0);",
            "    {0, SLOT_NETSETTINGS, WM_PLUGIN_REQUEST, 2004, WaitRule::None, false},",
            "ON_MESSAGE(1202, &COptionsPaneDlg::OnPluginShow)",
            "    case 2604:",
            "inline constexpr WPARAM kRequestLater = 2606;",
            "constexpr UINT WM_NAMED = hostmsg::kMsgDialerQuit;",
            "inline constexpr int kIdClose = 2007;",
            "static constexpr UINT IDD = 1003;",
            "inline constexpr UINT kTemplateWindow = 2010;",
            "  ::SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // 2005 in a comment",
            "    case 1202:",
        ]) + "\n")
        write("dialer/tests/quit_test.cpp", "constexpr UINT WM_WANLINKER_QUIT = 2005;\n")
        named = {"2005": "kMsgDialerQuit", "2010": "kMsgComposerQuit", "2004": "kMsgProfileShow",
                 "1202": "kMsgOptionsShow", "2604": "kRequestUpdateNow", "2606": "kRequestUpdateAgentNoTimer"}
        expected += [f"shell/QuitLinks.cpp:{line}: {number} is a message between windows: name it "
                     f"hostmsg::{named[number]} ({HOST_MESSAGES})"
                     for line, number in ((1, "2005"), (2, "2010"), (3, "2005"), (4, "2004"), (5, "1202"), (6, "2604"),
                                          (7, "2606"))]
        allowance = sorted(read_thread_allowance(os.path.join(root, "docs", "ARCHITECTURE.md")))
        if allowance:
            write(allowance[0], "std::thread kept([] {});\n")
        if len(allowance) > 1:
            write(allowance[1], "// its thread is gone\n")
            expected.append(f"docs/ARCHITECTURE.md: {allowance[1]} starts no thread any more: take it off the table "
                            f"of files that still start one")
        got = sorted(check(root, rows_exist=False))
        if got != sorted(expected):
            print("self-test: expected\n  " + "\n  ".join(sorted(expected)) + "\ngot\n  " + "\n  ".join(got))
            return 1
        # This tree lacks most folders the table names; the ones it has are
        # not reported.
        rows = [f for f in check(root) if f.startswith("docs/ARCHITECTURE.md: a row names")]
        missing = "docs/ARCHITECTURE.md: a row names tools/phonesim, a folder that does not exist"
        if missing not in rows or any(" plugins/*," in f or " shell," in f for f in rows):
            print("self-test: the rows of folders that do not exist:\n  " + "\n  ".join(rows))
            return 1
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        return self_test(os.path.abspath(sys.argv[2]))
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) against the layers and thread rule of docs/ARCHITECTURE.md")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
