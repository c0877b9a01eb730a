#!/usr/bin/env python3
"""Runs doc_check.py on faulty.md: each line marked `bad` must be named, with
the text after `bad:` in its fault, and no other line.

usage: catches_test.py QUENDRIL-BOARD SOURCE-ROOT
"""
import os
import re
import subprocess
import sys
import tempfile

board, root = sys.argv[1], os.path.abspath(sys.argv[2])
here = os.path.dirname(os.path.abspath(__file__))
fixture = os.path.join(here, "faulty.md")
name = os.path.relpath(fixture, root)

# The line each fault is expected on (a command's first line), and its text.
expected = {}
with open(fixture, encoding="utf-8") as f:
    lines = f.read().split("\n")
for number, text in enumerate(lines, 1):
    mark = re.search(r"(?:# |<!-- )bad: (.*?)(?: -->)?$", text)
    if not mark:
        continue
    start = number
    while start > 1 and lines[start - 2].endswith("\\"):
        start -= 1
    expected[start] = mark.group(1)

done = subprocess.run([sys.executable, os.path.join(here, "doc_check.py"), "--board", board,
                       "--root", root, fixture], capture_output=True, text=True, timeout=120)
found = {}
for line in done.stdout.splitlines():
    m = re.match(re.escape(name) + r":(\d+): (.*)$", line)
    if not m:
        sys.exit(f"FAIL: a fault not in FILE:LINE: form: {line}")
    found[int(m.group(1))] = m.group(2)

faults = []
if done.returncode != 1:
    faults.append(f"doc_check.py ended with status {done.returncode}, not 1")
for number, text in sorted(expected.items()):
    if number not in found:
        faults.append(f"line {number} is not named (expected: {text})")
    elif text not in found[number]:
        faults.append(f"line {number}: {found[number]!r} does not say {text!r}")
for number in sorted(set(found) - set(expected)):
    faults.append(f"line {number} is named but right: {found[number]}")
# Parsing only does nothing: an init there makes no board.
with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "board")
    env = dict(os.environ, QUENDRIL_PARSE_ONLY="1")
    subprocess.run([board, "--data", data, "init", "--sysop", "Sysop", "--password-stdin"],
                   input="sysop-secret\n", env=env, capture_output=True, text=True, timeout=30)
    if os.path.exists(data):
        faults.append("QUENDRIL_PARSE_ONLY=1 init made a data directory")
for fault in faults:
    print("FAIL:", fault)
print(f"{len(expected)} faults expected, {len(found)} named", file=sys.stderr)
sys.exit(1 if faults else 0)
