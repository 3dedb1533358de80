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

The same check reads the thread rule of the section "Threads": window
code (every folder but platform/, device/, tools/ and bench/; tests, the
stand-in plug-in and the updater's fetch engine aside) starts no thread in
any form (THREAD_STARTS: std::thread or std::jthread, alone or in a
container, std::async, the parallel algorithms, velmar::Thread,
pthread_create, thrd_create, CreateThread, _beginthread, AfxBeginThread, a
SIGEV_THREAD timer, or a type alias of one of them declared anywhere),
however the file spells or reaches the name (cxx_tokens.py): its long work
runs on the toolkit's job base, ui/toolkit/Job.cpp, the one file that
starts them. The section's table of files that still start one, each with
its reason, lets those files in; a file on it that starts none is a fault
too, so the list only shrinks. And a message number between windows is
written in ui/toolkit/HostMessages.h only: window code and device/types
name it (check_host_messages says where a number counts).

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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cxx_tokens  # noqa: E402

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tcc",
                   ".tpp")
HEADER_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tcc", ".tpp")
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
# Every way C++, POSIX and the Windows vocabulary start a thread, as fully
# qualified names: a std::thread or std::jthread in any form (a variable, a
# temporary, a member, a container of them), std::async, the parallel
# algorithms' policies, the platform's velmar::Thread, pthread_create,
# thrd_create, CreateThread, _beginthread(ex), AfxBeginThread, glib's
# g_thread_new, and a POSIX timer that calls back on a thread of its own
# (SIGEV_THREAD). A name is matched however the file reaches it (cxx_tokens:
# spaces, line ends, using-directives and -declarations, namespace aliases,
# the namespaces it is written in), and so is a type alias of one of them
# declared anywhere in the tree (`using Worker = std::thread;`).
# std::thread::id, std::thread::hardware_concurrency, std::this_thread and
# velmar::ThreadId start nothing: a longer name is another name.
THREAD_STARTS = {"std::thread", "std::jthread", "std::async", "std::execution::par", "std::execution::par_unseq",
                 "velmar::Thread", "pthread_create", "thrd_create", "CreateThread", "_beginthread",
                 "_beginthreadex", "AfxBeginThread", "g_thread_new", "g_thread_try_new", "SIGEV_THREAD"}
# Window code: every folder but the platform layer, the device layer (whose
# transport and services run threads of their own), the tools and the
# benchmarks, so a new folder of window code is held to the rules at once.
NOT_WINDOW_CODE = ("platform/", "device/", "tools/", "bench/")
THREAD_EXEMPT = ("plugins/standin/", "updater/fetchengine/")
# The toolkit's job base: the one file of window code that starts threads.
THREAD_BASE = "ui/toolkit/Job.cpp"


def source_files(root):
    """Every source file of the tree (build folders aside), as paths from
    the root, in name order."""
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith(".") and not (rel_dir == "." and d.startswith("build")))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")


_TOKENS = {}
_TEXTS = {}


def read_text(root, path):
    key = (root, path)
    if key not in _TEXTS:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            _TEXTS[key] = f.read()
    return _TEXTS[key]


def words_pattern(words):
    return re.compile(r"\b(?:" + "|".join(sorted(map(re.escape, words))) + r")\b")


def read_tokens(root, path):
    key = (root, path)
    if key not in _TOKENS:
        _TOKENS[key] = cxx_tokens.tokens(read_text(root, path))
    return _TOKENS[key]


def is_window_code(path):
    return not path.startswith(NOT_WINDOW_CODE) and "/" in path and not is_test_path(path)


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


NAMESPACE_ALIAS = re.compile(r"\bnamespace\s+\w+\s*=")
TYPE_ALIAS = re.compile(r"\busing\s+\w+\s*=|\btypedef\b")


def last_parts(names):
    return {name.rsplit("::", 1)[-1] for name in names}


def thread_aliases(root, files):
    """The type aliases (`using X = ...;`, `typedef ... X;`) anywhere in the
    tree, tests aside, that name a way to start a thread (or such an alias),
    and the namespace aliases of the tree's headers."""
    aliases, namespaces = set(), {}
    grew = True
    while grew:
        grew = False
        wanted = last_parts(THREAD_STARTS) | aliases
        # Most files declare neither kind of alias: their text says so
        # without reading their tokens.
        named = words_pattern(wanted)
        for path in files:
            if is_test_path(path):
                continue
            text = read_text(root, path)
            header_alias = path.endswith(HEADER_SUFFIXES) and NAMESPACE_ALIAS.search(text)
            if not header_alias and not (TYPE_ALIAS.search(text) and named.search(text)):
                continue
            toks = read_tokens(root, path)
            texts = {t.text for t in toks}
            if header_alias:
                for k, t in enumerate(toks[:-3]):
                    if t.text == "namespace" and toks[k + 2].text == "=":
                        target, _ = cxx_tokens.qualified_at(toks, k + 3)
                        if target:
                            namespaces.setdefault(toks[k + 1].text, target)
            if not (texts & wanted) or not (texts & {"using", "typedef"}):
                continue
            # The aliased type is read in the file's own scope.
            starts = {k for k, names in cxx_tokens.names_in(toks, wanted=wanted)
                      if any("::".join(c) in THREAD_STARTS or c[-1] in aliases for c in names)}
            for k, t in enumerate(toks):
                span, name = None, None
                if t.text == "using" and k + 2 < len(toks) and toks[k + 1].kind == "id" and toks[k + 2].text == "=":
                    end = next((j for j in range(k + 3, len(toks)) if toks[j].text == ";"), len(toks))
                    span, name = range(k + 3, end), toks[k + 1].text
                elif t.text == "typedef":
                    end = next((j for j in range(k + 1, len(toks)) if toks[j].text == ";"), len(toks))
                    if toks[end - 1].kind == "id":
                        span, name = range(k + 1, end - 1), toks[end - 1].text
                if span is not None and name not in aliases and any(j in starts for j in span):
                    aliases.add(name)
                    grew = True
    return aliases, namespaces


def thread_starts(toks, aliases, namespaces):
    """The lines of `toks` where a thread is started."""
    lines = []
    wanted = last_parts(THREAD_STARTS) | aliases
    for k, names in cxx_tokens.names_in(toks, namespaces, wanted):
        if any("::".join(c) in THREAD_STARTS or c[-1] in aliases for c in names):
            if not lines or lines[-1] != toks[k].line:
                lines.append(toks[k].line)
    return lines


def check_threads(root, rows_exist=True):
    """One line per thread started in window or program code outside the
    allowance, and per allowed file that starts none."""
    doc = os.path.join(root, "docs", "ARCHITECTURE.md")
    allowance = read_thread_allowance(doc)
    files = list(source_files(root))
    aliases, namespaces = thread_aliases(root, files)
    faults, starting = [], set()
    named = words_pattern(last_parts(THREAD_STARTS) | aliases)
    for path in files:
        if not is_window_code(path) or path.startswith(THREAD_EXEMPT) or path == THREAD_BASE:
            continue
        if not named.search(read_text(root, path)):
            continue
        for lineno in thread_starts(read_tokens(root, path), aliases, namespaces):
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
# them. Read as tokens, a number of that file written in window code (and
# in the records of device/types, which hold the dial-up window's contract)
# is a fault, in any notation (decimal, hex, octal, with digit separators,
# WM_USER or WM_APP plus a number), where it:
# - initialises a constant (constexpr, const, #define, an enumerator, or a
#   UINT, WPARAM or LPARAM of any kind), but a resource id's (dialog
#   templates and controls share the numbers freely);
# - is a case label, or a side of == or !=;
# - stands in a statement that sends, posts, maps or lists a message.
HOST_MESSAGES = "ui/toolkit/HostMessages.h"
HOST_MESSAGE = re.compile(r"inline constexpr (UINT|WPARAM) (\w+) = (\d+);")
CONTRACT_ALSO = ("device/types/", "tools/storagehost/")
# A window's own message that happens to share a number with one of the
# file's, never sent to the window of the other: {path: names}.
CONTRACT_OWN = {
    "plugins/messages/MessagesIds.h": {"kMsgEditorSend"},  # the editor-notice window to its owner
    # The updater's own windows to each other (WM_USER + 101 and + 105).
    "updater/UpdaterContext.h": {"WM_UPDATE_PROGRESS", "WM_UPDATER_FLASH_HANDOFF"},
}
RESOURCE_ID = re.compile(r"(?:IDD|ID[A-Z]*_|kId|kTemplate)")
MESSAGE_WORD = re.compile(r"WM_\w+|ON_MESSAGE\w*|(?:Send|Post)Message\w*|\w*Msg\w*|\w*Message")
CONSTANT_WORDS = {"constexpr", "const", "constinit", "UINT", "WPARAM", "LPARAM"}


def contract_numbers(toks, numbers, own):
    """(line, number) of each number of `numbers` that `toks` writes where
    a message between windows is meant."""
    found = set()
    judged = set()  # the first tokens of constants' values, judged by their names
    n = len(toks)

    def note(k, value):
        if value in numbers:
            found.add((toks[k].line, value))

    # Constants, case labels and comparisons, statement by statement (what
    # lies between ;, { and }, a directive on its own).
    start, enum_depths, depth = 0, [], 0
    for k in range(n + 1):
        t = toks[k] if k < n else None
        if not (t is None or t.text in (";", "{", "}") or (k > 0 and t.directive != toks[k - 1].directive)):
            continue
        statement = range(start, k)
        words = {toks[j].text for j in statement}
        inside_enum = bool(enum_depths) and enum_depths[-1] == depth
        is_define = start < n and toks[start].directive == "define"
        constant = inside_enum or is_define or bool(words & CONSTANT_WORDS)
        if is_define and toks[start].kind == "id":
            name = start
            # A macro with parameters (its "(" right after its name) is no constant.
            after = toks[name + 1] if name + 1 < k else None
            takes = after is not None and after.text == "(" and after.pos == toks[name].pos + len(toks[name].text)
            got = cxx_tokens.value_at(toks, name + 1) if after is not None and not takes else None
            if got:
                judged.add(name + 1)
                if not RESOURCE_ID.match(toks[name].text) and toks[name].text not in own:
                    note(name + 1, got[0])
        for j in statement:
            tj = toks[j]
            if tj.text == "=" and constant and j > start and toks[j - 1].kind == "id":
                got = cxx_tokens.value_at(toks, j + 1)
                if got:
                    judged.add(j + 1)
                    name = toks[j - 1].text
                    if not RESOURCE_ID.match(name) and name not in own:
                        note(j + 1, got[0])
            elif tj.text == "case":
                got = cxx_tokens.value_at(toks, j + 1)
                if got:
                    note(j + 1, got[0])
            elif tj.text in ("==", "!="):
                got = cxx_tokens.value_at(toks, j + 1)
                if got:
                    note(j + 1, got[0])
                before = cxx_tokens.value_before(toks, j)
                if before is not None:
                    note(j - 1, before)
        # Braces: an enum's body holds enumerators.
        if t is not None and t.text == "{":
            depth += 1
            if "enum" in words:
                enum_depths.append(depth)
        elif t is not None and t.text == "}":
            if enum_depths and enum_depths[-1] == depth:
                enum_depths.pop()
            depth -= 1
        start = k + 1 if t is not None and t.text in (";", "{", "}") else k

    # Messages sent, posted, mapped or listed: a number among the arguments
    # of a call (a cast or plain parentheses around it aside) or the fields
    # of a braced row, or in a statement, that names a message.
    opened = []  # indices of the open brackets
    units = {}  # first token of a number -> the tokens of its unit
    statement_start = 0
    j = 0
    while j < n:
        t = toks[j]
        if t.text in ("(", "{", "["):
            opened.append(j)
        elif t.text in (")", "}", "]"):
            if opened:
                opened.pop()
        if t.text in (";", "{", "}"):
            statement_start = j + 1
        if (t.kind == "num" or t.text in cxx_tokens.MESSAGE_BASES) and j not in judged:
            got = cxx_tokens.value_at(toks, j)
            if got and got[0] in numbers:
                unit = None
                for at in reversed(opened):
                    if at < statement_start and toks[at].text != "{":
                        break
                    callee = toks[at - 1] if at > 0 else None
                    if toks[at].text == "(" and (callee is None or callee.kind != "id" or callee.text in CAST_WORDS):
                        continue  # a cast or plain parentheses: the call around them
                    close = matching(toks, at)
                    unit = range(at - 1 if callee is not None and callee.kind == "id" else at, close)
                    break
                if unit is None:
                    end = next((e for e in range(j, n) if toks[e].text in (";", "{", "}")), n)
                    unit = range(statement_start, end)
                units[j] = (unit, got[0])
            if got:
                j = max(got[1], j + 1)
                continue
        j += 1
    for j, (unit, value) in units.items():
        if any(toks[u].kind == "id" and MESSAGE_WORD.fullmatch(toks[u].text) for u in unit):
            note(j, value)
    return sorted(found)


CAST_WORDS = {"static_cast", "reinterpret_cast", "UINT", "WPARAM", "LPARAM", "DWORD", "int", "unsigned", "long"}


def matching(toks, at):
    """The index just past the bracket that closes toks[at]."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    depth = 0
    for k in range(at, len(toks)):
        if toks[k].text in pairs:
            depth += 1
        elif toks[k].text in pairs.values():
            depth -= 1
            if depth == 0:
                return k + 1
    return len(toks)


def check_host_messages(root):
    """One line per window message number of HOST_MESSAGES written in
    window or program code outside it."""
    try:
        with open(os.path.join(root, HOST_MESSAGES), encoding="utf-8") as f:
            numbers = {int(m.group(3)): (m.group(1), m.group(2)) for m in HOST_MESSAGE.finditer(f.read())}
    except OSError:
        return [f"{HOST_MESSAGES}: missing: the window messages between windows are numbered there"]
    faults = []
    for path in source_files(root):
        if (path == HOST_MESSAGES or is_test_path(path)
                or not (is_window_code(path) or path.startswith(CONTRACT_ALSO))):
            continue
        for lineno, number in contract_numbers(read_tokens(root, path), numbers, CONTRACT_OWN.get(path, set())):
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
        # the table. One file per way of starting one, each line that starts
        # one marked "// starts"; the lines without the mark start nothing.
        thread_files = {
            "dialer/DialWindow.cpp": "void Go() {\n" + "\n".join(line + "  // starts" for line in [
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
                "  thrd_create(&t, Run, nullptr);",
            ]) + "\n}\n",
            "dialer/Spaced.cpp": "void Go() {\n  std :: thread watch([] {});  // starts\n}\n",
            "dialer/UsingStd.cpp": "using namespace std;\nvoid Go() {\n  thread t([] {});  // starts\n"
                                   "  thread::id none;\n  this_thread::yield();\n}\n",
            "shell/Aliased.cpp": "namespace v = velmar;\nvoid Go() {\n  v::Thread worker([] {});  // starts\n"
                                 "  v::ThreadId mine = v::CurrentThread();\n}\n",
            "shell/InVelmar.cpp": "namespace velmar::links {\nvoid Go() {\n  Thread t([] {});  // starts\n}\n}\n"
                                  "namespace other {\nvoid Thread();\nvoid Go() { Thread(); }\n}\n",
            "plugins/demo/Async.cpp": "using namespace std;\nint Go() {\n"
                                      "  auto f = async(launch::async, [] { return 1; });  // starts\n"
                                      "  return f.get();\n}\n",
            "plugins/demo/LineEnd.cpp": "void Go() {\n  auto t = std::  // starts\n      thread([] {});\n}\n",
            "updater/Timer.cpp": "void Go() {\n  sigevent ev{};\n  ev.sigev_notify = SIGEV_THREAD;  // starts\n"
                                 "  timer_create(CLOCK_MONOTONIC, &ev, &timer);\n  ev.sigev_notify = SIGEV_SIGNAL;\n}\n",
            "mms/composer/Parallel.cpp": "#include <execution>\nvoid Go(std::vector<int>& v) {\n"
                                         "  std::for_each(std::execution::par, v.begin(), v.end(), Turn);  // starts\n"
                                         "  std::for_each(std::execution::seq, v.begin(), v.end(), Turn);\n}\n",
            # An alias declared outside window code, used in it.
            "platform/core/Workers.h": "#pragma once\n#include <thread>\nnamespace velmar {\n"
                                       "using Worker = std::thread;\nusing Crew = Worker;\n}\n",
            "ui/options/Background.cpp": '#include "platform/core/Workers.h"\nvoid Go() {\n'
                                         "  velmar::Worker w([] {});  // starts\n"
                                         "  velmar::Crew c([] {});  // starts\n}\n",
            "plugins/demo/Later.inl": "inline void Later() { std::thread([] {}).detach(); }  // starts\n",
            "plugins/demo/Later.hh": "inline std::jthread later{[] {}};  // starts\n",
            "mms/pictureview/Decode.cpp": "void Go() { std::thread([] {}).detach(); }  // starts\n",
            "mms/slides/Slides.h": "inline std::jthread slides{[] {}};  // starts\n",
            "mms/preview/Preview.h": "// runs on the window's thread, never a std::thread of its own\n"
                                     "std::jthread later{[] {}};  // starts\n",
            # The toolkit is held to it too, but for its job base.
            "ui/skin/ProgressBox.cpp": "void Show() { std::thread([] {}).detach(); }  // starts\n",
            "ui/toolkit/Job.cpp": "void Job::Start() { run->thread = velmar::Thread(std::move(body)); }\n",
            "dialer/tests/dial_test.cpp": "std::thread t([] {});\n",
            "updater/fetchengine/Fetch.cpp": "std::thread t([] {});\n",
            "dialer/Harmless.cpp": "\n".join([
                "#include <thread>",
                "using namespace std::chrono;",
                "void Go() {",
                "  std::thread::id owner = std::this_thread::get_id();",
                "  velmar::ThreadId mine = velmar::CurrentThread();",
                "  unsigned cores = std::thread::hardware_concurrency();",
                '  Trace("std::thread ended");  // never a std::thread of its own',
                '  Trace(R"(velmar::Thread and std::async)");',
                "  /* a std::async would block here */ int n = 0;",
                "  /* a velmar::Thread",
                "     or a pthread_create */",
                "  job.thread = nullptr;",
                "  int thread_count = 0, async = 1;",
                "  auto later = seconds(1);",
                "}",
            ]) + "\n",
        }
        fault = "window or program code starts a thread (run the work on the toolkit's job base, ui/toolkit/Job.h)"
        for path, text in thread_files.items():
            write(path, text)
            expected += [f"{path}:{n}: {fault}" for n, line in enumerate(text.split("\n"), 1) if "// starts" in line]
        # Messages between windows: named from HostMessages.h only, in any
        # notation. Each line that writes one is marked "// fault:<number>";
        # resource ids of the same numbers, the sizes of arrays, variables
        # that are no constants, a window's own message and the file itself
        # are no fault.
        os.makedirs(os.path.join(root, "ui", "toolkit"), exist_ok=True)
        shutil.copy(os.path.join(source_root, HOST_MESSAGES), os.path.join(root, HOST_MESSAGES))
        write("platform/core/types.h")
        message_files = {
            "shell/QuitLinks.cpp": "\n".join([
                "constexpr UINT WM_WANLINKER_QUIT = 2005;  // fault:2005",
                "#define WM_MMS_EDITOR_QUIT 2010  // fault:2010",
                "  ::PostMessageW(dialer, 2005, 0, 0);  // fault:2005",
                "    {0, SLOT_NETSETTINGS, WM_PLUGIN_REQUEST, 2004, WaitRule::None, false},  // fault:2004",
                "ON_MESSAGE(1202, &COptionsPaneDlg::OnPluginShow)  // fault:1202",
                "    case 2604:  // fault:2604",
                "inline constexpr WPARAM kRequestLater = 2606;  // fault:2606",
                "constexpr int kDialerQuit = 2005;  // fault:2005",
                "  ::PostMessageW(dialer, WM_USER + 981, 0, 0);  // fault:2005",
                "constexpr UINT kQuitHex = 0x7D5;  // fault:2005",
                "constexpr UINT kQuitApart = 2'010;  // fault:2010",
                "#define WM_DIALER_QUIT (WM_USER + 981)  // fault:2005",
                "    case 2005:  // fault:2005",
                "enum Quits { kQuitDialer = 2005, kQuitOther };  // fault:2005",
                "enum class Requests : WPARAM {",
                "  Now = 2604,  // fault:2604",
                "};",
                "  if (w == 2604) return;  // fault:2604",
                "  if (0x0A2E != w) return;  // fault:2606",
                "  ::PostMessageW(composer,",
                "                 2010, 0, 0);  // fault:2010",
                "  ::PostMessageW(h, static_cast<UINT>(2010), 0, 0);  // fault:2010",
                "constexpr UINT WM_NAMED = hostmsg::kMsgDialerQuit;",
                "inline constexpr int kIdClose = 2007;",
                "static constexpr UINT IDD = 1003;",
                "inline constexpr UINT kTemplateWindow = 2010;",
                "  ::SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // 2005 in a comment",
                "  ::SendMessageW(GetDlgItem(dlg, 1001), WM_SETTEXT, 0, 0);",
                '  Trace("case 2005: 0x7D5");',
                "  WCHAR subject[1001];",
                "  int year = 2005;",
                "  if (width * 2005 == area || total + 2005 != area) return;",
            ]) + "\n",
            "device/types/DialerQuit.h": "inline constexpr UINT kDialerQuit = 2005;  // fault:2005\n",
            "mms/pictureview/Notice.h": "inline constexpr UINT kComposerQuit = 2010;  // fault:2010\n",
            "plugins/messages/MessagesIds.h": "inline constexpr UINT kMsgEditorSend = 2010;\n",
            "dialer/tests/quit_test.cpp": "constexpr UINT WM_WANLINKER_QUIT = 2005;\n",
        }
        named = {"2005": "kMsgDialerQuit", "2010": "kMsgComposerQuit", "2004": "kMsgProfileShow",
                 "1202": "kMsgOptionsShow", "2604": "kRequestUpdateNow", "2606": "kRequestUpdateAgentNoTimer"}
        for path, text in message_files.items():
            write(path, text)
            for n, line in enumerate(text.split("\n"), 1):
                for number in re.findall(r"// fault:(\d+)", line):
                    expected.append(f"{path}:{n}: {number} is a message between windows: name it "
                                    f"hostmsg::{named[number]} ({HOST_MESSAGES})")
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
