#!/usr/bin/env python3
"""Checks that the default resources hold every key the built code names.

The code of the suite (every .cpp and .h outside tests/, tools/, bench/ and
build folders) is scanned for the calls in CALLS below. A key or section
given as a string literal, or as a constant defined with a literal anywhere
in the scanned code (`constexpr ... NAME = u"..."`, `NAME[] = u"..."`,
`#define NAME u"..."`), must exist in the default files:

- a text key in section "StringTable" of
  resources/Resource/Language/English.ini;
- a control key in its section of resources/SKIN/DEFAULT/Config.ini, with at
  least one property ("KEY.X", "KEY.IMAGE", ...);
- a skin key read as it stands (GetSkinInt) in its section.

Every other language file beside English.ini holds every text key of
English.ini, so switching the language never leaves a text empty.

Every picture the skin names (".IMAGE" values, and the logos of
logo/Config.ini) must exist too, and so must the pictures in SKIN_FILES,
which the code opens from the skin folder by file name, with no key. Names
match without regard to case, as the suite reads them. A call whose key is computed is not checked.

A module that reads keys through a helper of its own adds the helper to
CALLS: its name, the kind, and the positions of the section and key
arguments.

Usage: check_resource_keys.py SOURCE_DIR   (exit 1 with one line per fault)
       check_resource_keys.py --self-test
"""
import os
import re
import sys
import tempfile

# function -> (kind, positions of the arguments: [key] or [section, key])
CALLS = {
    "GetString": ("text", [0]),  # CResManager::GetString(key)
    "LoadCtrlProperty": ("control", [2, 3]),  # (control, class, section, key)
    "LoadDialogImage": ("control", [1, 2]),  # (window, section, key[, image])
    "GetSkinInt": ("skin", [0, 1]),  # (section, key, default)
    "GetSkinString": ("skin", [0, 1]),
    "ShowNotice": ("text", [0]),  # the user dialogs' notice box (shell/users)
    "FormatCountText": ("text", [1]),  # toolkit::FormatCountText(texts, key, count)
    "CountText": ("text", [0]),  # the calendar's files: CountText(key, count)
}

# Pictures read from the skin folder by their file name. A window works
# without them but shows nothing in their place, so only this check notices
# one gone.
SKIN_FILES = {
    "Loading.gif": "shell/LogoDlg.cpp (the start-up logo's animation)",
    "progress.gif": "shell/ProcessDlg.cpp, plugins/messages/MessagesProgress.cpp (the wait windows' animation)",
    "Icon\\Connected.png": "shell/MainDlg.cpp (window and tray icon)",
    "Icon\\NewMessage.png": "shell/MainDlg.cpp (window and tray icon)",
    "Icon\\Disconnected.png": "shell/MainDlg.cpp (window and tray icon)",
    "Icon\\Updater.png": "updater/UpdaterMainDlg.cpp (the updater's icon, [UPDATER_SECTION] UI_UPDATE_APP_ICON)",
    "music.png": "mms/composer (the sign of a slide with a sound)",
    "Mms\\TreeMusic.png": "mms/composer/MusicPage.cpp (the tree's icon 157)",
    "Mms\\TreeFolder.png": "mms/composer/MusicPage.cpp (the tree's icon 156)",
    "Mms\\TreeOpen.png": "mms/composer/MusicPage.cpp (the tree's icon 159)",
    "Mms\\TreeTrack.png": "mms/composer/MusicPage.cpp (the tree's icon 158)",
}

SKIPPED_DIRS = {"tests", "tools", "bench", "resources", ".git"}
SOURCE_SUFFIXES = (".cpp", ".h")
LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\]|\\.)*)"')
LITERALS = r'((?:(?:u8|u|U|L)?"(?:[^"\\]|\\.)*"\s*)+)'
# "#define NAME u"..."" and "const... NAME = u"...";" (also NAME[] and NAME{...}).
CONSTANT = re.compile(r'#[ \t]*define[ \t]+([A-Za-z_]\w*)[ \t]+' + LITERALS + r'(?=\n|$)|'
                      r'\bconst(?:expr)?\b[^;=(){}]*?\b([A-Za-z_]\w*)\s*(?:\[\s*\])?\s*(?:=|\{)\s*' + LITERALS +
                      r'(?=[;,}])')
IDENT = re.compile(r"^[A-Za-z_][\w:]*$")


def strip_comments(text):
    """The code without comments; string and character literals are kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            end = n if j < 0 else j + 2
            out.append(" " + "\n" * text.count("\n", i, end))  # lines keep their numbers
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def literal_value(text):
    """The value of one or more adjacent string literals, or None."""
    text = text.strip()
    if text.startswith("_T(") and text.endswith(")"):
        text = text[3:-1].strip()
    parts = LITERAL.findall(text)
    if not parts or LITERAL.sub("", text).strip():
        return None
    return "".join(bytes(p, "utf-8").decode("unicode_escape") for p in parts)


def arguments(text, start):
    """The top-level arguments of the call whose "(" is at `start`."""
    args, depth, i, begin = [], 0, start, start + 1
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[begin:i])
                args = [a.strip() for a in args]
                return [] if args == [""] else args
        elif c == "," and depth == 1:
            args.append(text[begin:i])
            begin = i + 1
        i += 1
    return None


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build")]
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def scan(root):
    """[(file, line, kind, section or None, key)] of the calls with literal keys."""
    texts = {}
    for path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            texts[path] = strip_comments(f.read())
    constants = {}
    for text in texts.values():
        for m in CONSTANT.finditer(text):
            name = m.group(1) or m.group(3)
            value = literal_value(m.group(2) or m.group(4))
            if value is not None:
                # A name given two values in different places resolves to neither.
                constants[name] = value if constants.get(name, value) == value else None

    def resolve(arg):
        value = literal_value(arg)
        if value is None and IDENT.match(arg):
            value = constants.get(arg.split("::")[-1])  # None when unknown or ambiguous
        return value

    found = []
    names = "|".join(map(re.escape, CALLS))
    call = re.compile(r"(?<!\w)(" + names + r")\s*\(")
    for path, text in texts.items():
        for m in call.finditer(text):
            kind, positions = CALLS[m.group(1)]
            args = arguments(text, m.end() - 1)
            if not args or len(args) <= max(positions):
                continue  # a declaration without arguments, another overload
            values = [resolve(args[p]) for p in positions]
            if any(v is None for v in values):
                continue  # computed
            line = text.count("\n", 0, m.start()) + 1
            rel = os.path.relpath(path, root)
            found.append((rel, line, kind, values[0] if len(values) == 2 else None, values[-1]))
    return found


def read_ini(path):
    """{section: {key: value}} with lower-cased names, as the INI engine reads it."""
    sections, current = {}, None
    if not path or not os.path.isfile(path):
        return sections
    with open(path, encoding="utf-8-sig", errors="replace") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and "]" in line:
                current = sections.setdefault(line[1:line.index("]")].strip().lower(), {})
            elif current is not None and "=" in line:
                key, value = line.split("=", 1)
                value = value.strip()
                if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
                    value = value[1:-1]
                current[key.strip().lower()] = value
    return sections


def find_path(base, relative):
    """The file `relative` ("a\\B.png") under `base`, matched without regard to case."""
    path = base
    for part in re.split(r"[\\/]+", relative):
        if not part:
            continue
        exact = os.path.join(path, part)
        if os.path.exists(exact):
            path = exact
            continue
        try:
            match = [e for e in os.listdir(path) if e.lower() == part.lower()]
        except OSError:
            return None
        if not match:
            return None
        path = os.path.join(path, match[0])
    return path


def check(root, skin_files=None):
    skin_files = SKIN_FILES if skin_files is None else skin_files
    faults = []
    skin_dir = find_path(root, "resources/SKIN/DEFAULT")
    language = find_path(root, "resources/Resource/Language/English.ini")
    if not skin_dir or not find_path(skin_dir, "Config.ini"):
        return ["resources/SKIN/DEFAULT/Config.ini: missing"]
    if not language:
        return ["resources/Resource/Language/English.ini: missing"]
    skin = read_ini(find_path(skin_dir, "Config.ini"))
    texts = read_ini(language).get("stringtable", {})
    language_dir = os.path.dirname(language)
    for name in sorted(os.listdir(language_dir)):
        if not name.lower().endswith(".ini") or name.lower() == "english.ini":
            continue
        other = read_ini(os.path.join(language_dir, name)).get("stringtable", {})
        for key in sorted(set(texts) - set(other)):
            faults.append(f"Resource/Language/{name}: text key {key} of English.ini is missing")

    for rel, line, kind, section, key in scan(root):
        where = f"{rel}:{line}"
        if kind == "text":
            # The language file is read with blanks around a key ignored.
            if key.strip().lower() not in texts:
                faults.append(f"{where}: text key {key} is not in English.ini")
            continue
        entries = skin.get(section.lower())
        if entries is None:
            faults.append(f"{where}: skin section [{section}] is not in the default skin")
        elif kind == "skin" and key.lower() not in entries:
            faults.append(f"{where}: skin key {key} is not in [{section}] of the default skin")
        elif kind == "control" and not any(k.startswith(key.lower() + ".") for k in entries):
            faults.append(f"{where}: control key {key} has no entry in [{section}] of the default skin")

    for section, entries in skin.items():
        for key, value in entries.items():
            if key.endswith(".image") and value and not find_path(skin_dir, value):
                faults.append(f"Config.ini [{section}] {key}: picture {value} is missing")
    for name, reader in skin_files.items():
        if not find_path(skin_dir, name):
            faults.append(f"SKIN/DEFAULT: {name} is missing; read by {reader}")
    logo_dir = find_path(skin_dir, "logo")
    logos = read_ini(find_path(logo_dir, "Config.ini")) if logo_dir else {}
    for section, entries in logos.items():
        for key, value in entries.items():
            if key.endswith(".image") and value and not find_path(logo_dir, value):
                faults.append(f"logo/Config.ini [{section}] {key}: picture {value} is missing")
    return faults


def self_test():
    """The checker against a small tree whose faults are known."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

        write("ui/win/Win.cpp", r'''
constexpr const char16_t* kSection = u"UI_WIN_SECTION";
#define TITLE_KEY L"WIN_TITLE_STR"
void CWin::Init() {
  LoadDialogImage(this, kSection, u"UI_WIN_BG");
  LoadCtrlProperty(&m_btnOk, u"CButtonST", kSection, u"UI_WIN_BT_OK");
  m_pManager->LoadCtrlProperty(&m_stTitle, u"CColorStatic", u"UI_WIN_SECTION", u"UI_WIN_ST_MISSING");
  SetWindowText(GetString(TITLE_KEY));
  m_stText.SetText(CCommonManager::GetString(u"WIN_GONE_STR"));
  CString key = u"WIN_" + suffix;
  GetString(key);                        // computed: not checked
  CString s = m_strName.GetString();     // the string's own member
  int x = GetSkinInt(u"UI_OTHER_SECTION", u"UI_OTHER_X", 0);
  /* GetString(u"IN_A_COMMENT") is not code,
     nor is this line */
  LoadCtrlProperty(&m_list, u"CSortListCtrl", kSection, u"UI_WIN_LIST");
}
''')
        write("ui/win/tests/win_test.cpp", 'GetString(u"ONLY_IN_A_TEST");\n')
        write("resources/SKIN/DEFAULT/Config.ini",
              "[UI_WIN_SECTION]\nUI_WIN_BG.IMAGE=Dialog\\Back.png\nui_win_bt_ok.X=3\nUI_WIN_BT_OKAY.IMAGE=gone.png\n"
              "UI_WIN_LIST=not a property\n")
        write("resources/SKIN/DEFAULT/dialog/back.png", "")
        write("resources/SKIN/DEFAULT/Logo/config.ini", "[UI_WIN_SECTION]\nUI_LOGO_1.IMAGE=Mark.png\n")
        write("resources/Resource/Language/English.ini", "[StringTable]\nwin_title_str=Window\nWIN_OK=OK\n")
        write("resources/Resource/Language/Other.ini", "[StringTable]\nWIN_TITLE_STR=Fenster\n")
        write("resources/SKIN/DEFAULT/spin.GIF", "")
        got = check(root, {"Spin.gif": "ui/win/Win.cpp", "Icon\\Gone.png": "ui/win/Win.cpp"})
    expected = [
        "ui/win/Win.cpp:7: control key UI_WIN_ST_MISSING has no entry in [UI_WIN_SECTION] of the default skin",
        "ui/win/Win.cpp:9: text key WIN_GONE_STR is not in English.ini",
        "ui/win/Win.cpp:13: skin section [UI_OTHER_SECTION] is not in the default skin",
        "ui/win/Win.cpp:16: control key UI_WIN_LIST has no entry in [UI_WIN_SECTION] of the default skin",
        "Config.ini [ui_win_section] ui_win_bt_okay.image: picture gone.png is missing",
        "logo/Config.ini [ui_win_section] ui_logo_1.image: picture Mark.png is missing",
        "SKIN/DEFAULT: Icon\\Gone.png is missing; read by ui/win/Win.cpp",
        "Resource/Language/Other.ini: text key win_ok of English.ini is missing",
    ]
    if sorted(got) != sorted(expected):
        print("self-test: expected\n  " + "\n  ".join(expected) + "\ngot\n  " + "\n  ".join(got))
        return 1
    return 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
