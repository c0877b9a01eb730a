#!/usr/bin/env python3
"""Checks what the documents tell a reader to type, and where they send a reader.

Every command line of a fenced `sh` block is checked: a `quendril-board ...`
line by the board's own parser (QUENDRIL_PARSE_ONLY: the same table and parser,
nothing run), a `scripts/...` line against the script's usage, and any other
program against ALLOWED below. Every relative link must name a file that exists
and, with `#anchor`, a heading of it. Each fault is one line, FILE:LINE: what.

usage: doc_check.py --board QUENDRIL-BOARD --root SOURCE-ROOT [FILE.md...]
(no files: README.md and docs/*.md of the root)
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

# Programs the documents may name that this check cannot run, each with why it
# is fine to take the line as written.
ALLOWED = {
    "apt": "Debian's package tool, for the package's installation",
    "apt-get": "Debian's package tool, as scripts/deps names it",
    "cmake": "the build tool; the presets are CMakePresets.json's",
    "dpkg": "Debian's package tool, for the package's installation",
    "export": "a shell builtin: sets QUENDRIL_DATA for the commands after it",
    "install": "coreutils: makes the service's data directory with its owner and mode",
    "journalctl": "systemd's journal reader, for the service's log",
    "kill": "a shell builtin: stops the server started with & in the same shell",
    "man": "the manual pages the installation puts in place",
    "printf": "a shell builtin: feeds a password to --password-stdin",
    "ssh": "OpenSSH's client, calling the board as a caller does",
    "systemctl": "systemd's service manager, for the installed unit",
    "systemd-sysusers": "systemd: makes the system user of the installed sysusers.d file",
    "telnet": "the telnet client, calling the board as a caller does",
    "userdel": "shadow's tool: removes the system user a purge keeps",
}

# Scripts whose extra arguments go on to a quendril-board command, checked by it.
PASSES_ON = {"scripts/run": ["serve"]}

# sudo's options that take a value (sudo -u quendril ...).
SUDO_VALUE_OPTIONS = {"-u", "-g", "-C", "-D", "-U", "-p", "-r", "-t", "-T", "-h"}

SEPARATORS = {"|", "||", "&&", ";", "&"}


def strip_comment(line):
    """The line without its shell comment: a # that starts a word, outside quotes."""
    quote, escaped = None, False
    for i, c in enumerate(line):
        if escaped:
            escaped = False
        elif c == "\\" and quote != "'":
            escaped = True
        elif quote:
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "#" and (i == 0 or line[i - 1].isspace()):
            return line[:i]
    return line


def sh_lines(path):
    """(line number, command line) of every fenced sh block, continuations joined."""
    lines = []
    in_sh = in_other = False
    pending, start = "", 0
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.rstrip("\n")
            fence = re.match(r"^\s*```+\s*(\S*)\s*$", text)
            if fence and not in_sh and not in_other:
                in_sh = fence.group(1) in ("sh", "bash", "shell", "console")
                in_other = not in_sh
                continue
            if fence and fence.group(1) == "":
                in_sh = in_other = False
                continue
            if not in_sh:
                continue
            code = strip_comment(text).rstrip()
            if not pending:
                start = number
            if code.endswith("\\"):
                pending += code[:-1] + " "
                continue
            code, pending = pending + code, ""
            if code.strip():
                lines.append((start, code.strip()))
    return lines


def simple_commands(line):
    """The words of each command of a line, redirections and assignments left out."""
    lexer = shlex.shlex(line, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    lexer.commenters = ""
    commands, words = [], []
    tokens = list(lexer)
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t in SEPARATORS:
            commands.append(words)
            words = []
        elif t and set(t) <= set("<>&"):
            if words and words[-1].isdigit():
                words.pop()  # the descriptor of 2>&1
            i += 1  # the redirection's target
        else:
            words.append(t)
        i += 1
    commands.append(words)
    result = []
    for words in commands:
        while words and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]):
            words = words[1:]
        if words and words[0] == "sudo":
            words = words[1:]
            while words and words[0].startswith("-"):
                words = words[2:] if words[0] in SUDO_VALUE_OPTIONS else words[1:]
        if words and words[0] == "runuser":
            # runuser -u USER -- COMMAND: the command is what is checked.
            words = words[words.index("--") + 1 :] if "--" in words else []
        if words:
            result.append(words)
    return result


def usage_of(script_path, name):
    """The usage's elements after the script's name; [] when it declares none.
    A bracketed group of several words ("[--out DIR]") is one element."""
    with open(script_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = re.search(r"usage: " + re.escape(name) + r"((?: +[^ \"\n]+)*)", text)
    if not found:
        return []
    elements, group = [], None
    for word in found.group(1).split():
        if group is not None:
            group.append(word)
        elif word.startswith("[") and not word.endswith("]"):
            group = [word]
        else:
            elements.append(word)
        if group is not None and word.endswith("]"):
            elements.append(" ".join(group))
            group = None
    return elements


def word_fits(element, word):
    """Whether one word fits a usage word: a PLACEHOLDER, or a literal of a|b."""
    if re.fullmatch(r"[A-Z][A-Z0-9_-]*", element):
        return True
    return word in element.split("|")


def usage_accepts(usage, args):
    """Whether args fit the usage: literals, PLACEHOLDERS, [a|b], [OPTIONAL], [MANY...],
    [--option VALUE]."""
    if not usage:
        return not args
    element, rest = usage[0], usage[1:]
    optional = element.startswith("[") and element.endswith("]")
    inner = element[1:-1] if optional else element
    many = inner.endswith("...")
    inner = inner[:-3] if many else inner
    words = inner.split()
    if optional and usage_accepts(rest, args):
        return True
    if len(args) < len(words) or not all(word_fits(e, a) for e, a in zip(words, args)):
        return False
    taken = args[len(words) :]
    if many and usage_accepts(usage, taken):
        return True
    return usage_accepts(rest, taken)


class Checker:
    def __init__(self, board, root):
        self.board = os.path.abspath(board)
        self.root = os.path.abspath(root)
        self.faults = []
        self.counts = {"quendril-board": 0, "scripts": 0, "allowed": 0, "links": 0}
        self.home = tempfile.mkdtemp(prefix="doc-check-")

    def fault(self, path, number, why):
        self.faults.append(f"{os.path.relpath(path, self.root)}:{number}: {why}")

    def board_parses(self, args):
        """Empty when the board takes `quendril-board ARGS`, else its refusal."""
        env = {k: v for k, v in os.environ.items() if k != "QUENDRIL_DATA"}
        env.update(QUENDRIL_PARSE_ONLY="1", HOME=self.home)
        done = subprocess.run([self.board] + args, cwd=self.home, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=30)
        if done.returncode == 0:
            return ""
        said = (done.stderr.strip() or done.stdout.strip()).splitlines()
        return f"status {done.returncode}: " + (said[0] if said else "(nothing said)")

    def check_command(self, path, number, words):
        program, args = words[0], words[1:]
        shown = " ".join(words)
        if program == "quendril-board":
            self.counts["quendril-board"] += 1
            if why := self.board_parses(args):
                self.fault(path, number, f"`{shown}`: the board refuses it ({why})")
        elif program.startswith("scripts/"):
            self.counts["scripts"] += 1
            script = os.path.join(self.root, program)
            if not (os.path.isfile(script) and os.access(script, os.X_OK)):
                self.fault(path, number, f"`{shown}`: no script {program}")
            elif program in PASSES_ON:
                if why := self.board_parses(PASSES_ON[program] + args):
                    self.fault(path, number, f"`{shown}`: the board refuses its arguments ({why})")
            elif not usage_accepts(usage := usage_of(script, program), args):
                wanted = " ".join([program] + usage)
                self.fault(path, number, f"`{shown}`: does not fit the usage `{wanted}`")
        elif program in ALLOWED:
            self.counts["allowed"] += 1
        else:
            self.fault(path, number, f"`{shown}`: {program} is neither quendril-board, a script "
                                     "nor an allowed program")

    def check_commands(self, path):
        for number, line in sh_lines(path):
            try:
                commands = simple_commands(line)
            except ValueError as e:
                self.fault(path, number, f"`{line}`: not a shell line ({e})")
                continue
            for words in commands:
                self.check_command(path, number, words)

    def check_links(self, path):
        in_fence = False
        with open(path, encoding="utf-8") as f:
            for number, text in enumerate(f, 1):
                if re.match(r"^\s*```", text):
                    in_fence = not in_fence
                    continue
                if in_fence:
                    continue
                text = re.sub(r"`[^`]*`", "", text)
                for target in re.findall(r"\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)", text):
                    if re.match(r"^[A-Za-z][A-Za-z0-9+.-]*:|^//", target):
                        continue
                    self.counts["links"] += 1
                    if why := self.link_fault(path, target):
                        self.fault(path, number, f"link {target}: {why}")

    def link_fault(self, path, target):
        file_part, _, anchor = target.partition("#")
        linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) \
            if file_part else path
        if not os.path.exists(linked):
            return f"no {os.path.relpath(linked, self.root)}"
        if anchor:
            if not linked.endswith(".md"):
                return "an anchor into a file that is not markdown"
            if anchor not in heading_anchors(linked):
                return f"{os.path.relpath(linked, self.root)} has no heading #{anchor}"
        return ""


def heading_anchors(path):
    """The anchors a markdown viewer gives the headings of `path`."""
    anchors, seen, in_fence = set(), {}, False
    with open(path, encoding="utf-8") as f:
        for text in f:
            if re.match(r"^\s*```", text):
                in_fence = not in_fence
                continue
            heading = None if in_fence else re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", text)
            if not heading:
                continue
            slug = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower()).replace(" ", "-")
            n = seen.get(slug, 0)
            seen[slug] = n + 1
            anchors.add(slug if n == 0 else f"{slug}-{n}")
    return anchors


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--board", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("files", nargs="*")
    options = parser.parse_args()
    files = options.files or [os.path.join(options.root, "README.md")] + sorted(
        os.path.join(options.root, "docs", name)
        for name in os.listdir(os.path.join(options.root, "docs")) if name.endswith(".md"))
    checker = Checker(options.board, options.root)
    for path in files:
        path = os.path.abspath(path)
        checker.check_commands(path)
        checker.check_links(path)
    for fault in checker.faults:
        print(fault)
    sys.stdout.flush()
    c = checker.counts
    print(f"{len(files)} files: {c['quendril-board']} quendril-board commands, {c['scripts']} "
          f"scripts, {c['allowed']} allowed programs, {c['links']} links; "
          f"{len(checker.faults)} faults", file=sys.stderr)
    subprocess.run(["rm", "-rf", checker.home])
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main())
