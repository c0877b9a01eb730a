#!/usr/bin/env bash
# The manual pages as man renders them: no warning from groff, and every
# command's words and every setting's name in the text a reader sees.
# Usage: man_pages_test.sh MANUAL_TOOL PAGE_DIR. Exits 77 (skipped) where man
# or groff is missing (Debian: man-db, groff-base).
set -euo pipefail
tool=$1 pages=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for program in man groff col; do
  command -v "$program" >/dev/null || { echo "$program not found: the pages are not rendered here" >&2; exit 77; }
done
export MANWIDTH=80 LC_ALL=C.UTF-8
unset MAN_KEEP_FORMATTING MANPAGER PAGER
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# page  what it must name (the tool's list)
while read -r page names; do
  file=$pages/$page
  [ -s "$file" ] || fail "no page $file"
  warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null) || fail "man -l $page failed: $warnings"
  [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  man -l -P cat "$file" 2>/dev/null | col -b >"$tmp/text"
  grep -q '^NAME' "$tmp/text" || fail "$page renders without NAME: $(head -5 "$tmp/text")"
  "$tool" "$names" >"$tmp/names"
  [ -s "$tmp/names" ] || fail "$tool $names names nothing"
  while read -r name; do
    grep -qF -- "$name" "$tmp/text" || fail "$page does not name $name"
  done <"$tmp/names"
  echo "$page: $(wc -l <"$tmp/names") names, no warnings"
done <<'PAGES'
quendril-board.1 --commands
quendril-board.toml.5 --settings
PAGES
