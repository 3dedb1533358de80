"""C and C++ source as tokens, for the rule checks of check_includes.py.

A check that reads tokens instead of lines sees one name however it is
spelt: across spaces and line ends (`std :: thread`, `std::` on one line and
`thread` on the next), through the names a file brings into reach (`using
namespace std;`, `using std::thread;`, `namespace v = velmar;`, the
namespaces a name is written in), and a number in any notation (`0x7D5`,
`2'005`, `WM_USER + 981`). Comments, string and character literals and the
header names of #include carry no names.

Tokens: Token(line, kind, text, directive, pos): kind "id", "num", "str"
(any literal text) or "punct"; `directive` names the preprocessor directive
the token belongs to ("define", "include", ...; the directive's own name is
no token), None in code; `pos` is where the token begins in the text.
"""
import collections
import re

Token = collections.namedtuple("Token", "line kind text directive pos")

_MASTER = re.compile(r"""
    [ \t\r\f\v]*
    (?:
    (?P<splice>\\\r?\n)
  | (?P<newline>\n)
  | (?P<line_comment>//[^\n]*)
  | (?P<block_comment>/\*.*?(?:\*/|\Z))
  | (?P<hash>\#[ \t]*(?P<directive>[A-Za-z_]\w*)?)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\()
  | (?P<literal>(?:u8|u|U|L)?(?P<quote>["'])(?:[^"'\\\n]|\\.|(?!(?P=quote))["'])*(?P=quote)?)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<num>\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.]|'(?=[0-9A-Za-z]))*)
  | (?P<punct><<=|>>=|\.\.\.|->\*|<=>|::|->|==|!=|<=|>=|&&|\|\||\+\+|--|[-+*/%&|^]=|<<|>>|\.\*|\#\#|.)
  | (?P<end>\Z)
    )
""", re.VERBOSE | re.DOTALL)
_HEADER_NAME = re.compile(r"[ \t]*(<[^>\n]*>?)")


def tokens(text):
    """Every token of `text` in order."""
    out = []
    line, line_start, directive = 1, True, None
    pos, n = 0, len(text)
    while pos < n:
        if directive == "include":
            m = _HEADER_NAME.match(text, pos)
            if m:
                out.append(Token(line, "str", m.group(1), directive, m.start(1)))
                pos = m.end()
                continue
        m = _MASTER.match(text, pos)
        kind = m.lastgroup if m.lastgroup not in ("directive", "delim", "quote") else None
        if kind is None:  # the inner groups: find the outer one
            kind = next(k for k in ("hash", "raw", "literal") if m.group(k) is not None)
        pos = m.end()
        if kind == "end":
            break
        if kind == "newline":
            line, line_start, directive = line + 1, True, None
        elif kind in ("splice", "block_comment"):
            line += m.group(0).count("\n")
        elif kind == "line_comment":
            pass
        elif kind == "hash" and line_start:
            directive = m.group("directive") or ""
            line_start = False
        elif kind == "raw":
            close = ")" + m.group("delim") + '"'
            end = text.find(close, pos)
            end = n if end < 0 else end + len(close)
            out.append(Token(line, "str", text[m.start(kind):end], directive, m.start(kind)))
            line += text.count("\n", m.start(kind), end)
            pos, line_start = end, False
        elif kind == "hash":  # a # inside a directive or a line: the name after it is read again
            out.append(Token(line, "punct", "#", directive, m.start(kind)))
            pos, line_start = m.start(kind) + 1, False
        else:
            out.append(Token(line, "str" if kind == "literal" else kind, m.group(kind), directive, m.start(kind)))
            line_start = False
    return out


def number_value(text):
    """The value of an integer literal in any notation, None for others."""
    digits = text.replace("'", "").rstrip("uUlLzZ")
    try:
        if re.fullmatch(r"0[0-7]+", digits):
            return int(digits, 8)
        return int(digits, 0)
    except ValueError:
        return None


# The window message bases numbers are written from.
MESSAGE_BASES = {"WM_USER": 0x0400, "WM_APP": 0x8000}
_CASTS = {"UINT", "WPARAM", "LPARAM", "int", "unsigned", "long", "DWORD", "WORD", "uint32_t", "int32_t", "size_t"}


_OTHER_OPERATORS = ("*", "/", "%", "-", "<<", ">>", "&", "^", "|")


def _sum(toks, k, step):
    """(total, index past it) of the sum of integer literals and message
    bases that begins at toks[k], read in the direction `step` (1 or -1);
    None when there is none, or when one of its terms is anything else."""
    n, total = len(toks), 0
    while True:
        t = toks[k] if 0 <= k < n else None
        v = None if t is None else number_value(t.text) if t.kind == "num" else MESSAGE_BASES.get(t.text)
        if v is None:
            return None
        total, k = total + v, k + step
        if not (0 <= k < n and toks[k].text == "+"):
            return total, k
        k += step


def value_at(toks, k):
    """(value, end) of the constant sum that starts at toks[k] (literals and
    the message bases, added, in parentheses or a cast), or None."""
    n = len(toks)
    while k < n:
        t = toks[k]
        if t.text == "(":
            k += 1
        elif t.text in ("static_cast", "reinterpret_cast") and k + 1 < n and toks[k + 1].text == "<":
            close = next((j for j in range(k + 2, min(n, k + 8)) if toks[j].text == ">"), None)
            if close is None:
                return None
            k = close + 1
        elif t.text in _CASTS and k + 1 < n and toks[k + 1].text in (")", "("):
            k += 2  # (UINT)2005 or UINT(2005)
        else:
            break
    got = _sum(toks, k, 1)
    if got is None:
        return None
    total, k = got
    while k < n and toks[k].text == ")":
        k += 1
    # A sum that goes on with another operator is some other number.
    return None if k < n and toks[k].text in _OTHER_OPERATORS else (total, k)


def value_before(toks, k):
    """The value of the constant sum that ends just before toks[k], or None."""
    k -= 1
    while k >= 0 and toks[k].text == ")":
        k -= 1
    got = _sum(toks, k, -1)
    if got is None or (got[1] >= 0 and toks[got[1]].text in _OTHER_OPERATORS):
        return None
    return got[0]


class Scope:
    """The names in reach at a point of a file: the namespaces it is written
    in, its using-directives and using-declarations, its namespace aliases.
    Fed token by token (`feed`); `candidates` gives the names a written
    name may stand for."""

    def __init__(self, outer_aliases=None):
        self.depth = 0
        self.namespaces = []  # [(names, depth of its body)]
        self.directives = []  # [(names, depth)]
        self.declared = {}  # name -> (qualified names, depth)
        self.aliases = dict(outer_aliases or {})  # alias -> qualified names

    def enclosing(self):
        names = []
        for ns, _ in self.namespaces:
            names += ns
        return names

    def feed(self, toks, k):
        """Takes in what toks[k] begins (a brace, a namespace, a using)."""
        t = toks[k]
        if t.text == "{":
            self.depth += 1
        elif t.text == "}":
            self.depth -= 1
            self.namespaces = [e for e in self.namespaces if e[1] <= self.depth]
            self.directives = [e for e in self.directives if e[1] <= self.depth]
            self.declared = {n: e for n, e in self.declared.items() if e[1] <= self.depth}
        elif t.text == "namespace" and t.kind == "id":
            names, j = qualified_at(toks, k + 1)
            if j < len(toks) and toks[j].text == "=":
                target, _ = qualified_at(toks, j + 1)
                if names and target:
                    self.aliases[names[-1]] = self.expand(target)
            elif j < len(toks) and toks[j].text == "{":
                self.namespaces.append((names, self.depth + 1))
        elif t.text == "using" and t.kind == "id":
            if k + 1 < len(toks) and toks[k + 1].text == "namespace":
                names, _ = qualified_at(toks, k + 2)
                if names:
                    self.directives.append((self.expand(names), self.depth))
                return
            names, j = qualified_at(toks, k + 1)
            if len(names) > 1 and j < len(toks) and toks[j].text == ";":
                self.declared[names[-1]] = (self.expand(names), self.depth)

    def expand(self, names):
        if names and names[0] in self.aliases:
            return self.aliases[names[0]] + names[1:]
        return names

    def candidates(self, names, rooted=False):
        """The fully qualified names `names` may stand for here."""
        if rooted:
            return [names]
        bases = [names, self.expand(names)]
        if len(names) == 1 and names[0] in self.declared:
            bases.append(self.declared[names[0]][0])
        found = []
        enclosing = self.enclosing()
        for base in bases:
            found.append(base)
            for cut in range(len(enclosing), 0, -1):
                found.append(enclosing[:cut] + base)
            for ns, _ in self.directives:
                found.append(ns + base)
        return found


def qualified_at(toks, k):
    """([names], end) of the qualified name `a::b::c` that begins at toks[k]
    (a leading "::" aside)."""
    names = []
    n = len(toks)
    if k < n and toks[k].text == "::":
        k += 1
    while k < n and toks[k].kind == "id":
        names.append(toks[k].text)
        if k + 2 < n and toks[k + 1].text == "::" and toks[k + 2].kind == "id":
            k += 2
            continue
        k += 1
        break
    return names, k


def names_in(toks, outer_aliases=None, wanted=None):
    """(token index, [qualified names it may stand for]) of every name in
    code and in #define bodies (not a member after . or ->), the scope
    followed along; with `wanted`, only names whose last part is one of it.
    The names a using-declaration or an alias names are listed too: they
    are written there."""
    scope = Scope(outer_aliases)
    k, n = 0, len(toks)
    found = []
    while k < n:
        t = toks[k]
        if t.directive not in (None, "define"):
            k += 1
            continue
        if t.kind == "id" or (t.text == "::" and k + 1 < n and toks[k + 1].kind == "id"):
            before = toks[k - 1].text if k else ""
            rooted = t.text == "::"
            names, end = qualified_at(toks, k)
            if before not in (".", "->", "::") and names and (wanted is None or names[-1] in wanted):
                found.append((k + 1 if rooted else k, scope.candidates(names, rooted)))
            if t.text in ("namespace", "using"):
                scope.feed(toks, k)
                k += 1
            else:
                k = end
            continue
        scope.feed(toks, k)
        k += 1
    return found
