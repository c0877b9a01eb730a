#!/usr/bin/env bash
# scripts/deps as a user who is not root and has no sudo: it must name the
# missing packages of the set asked for and stop, installing nothing. The
# package database and the user id are played by two small stand-ins on PATH.
set -euo pipefail
deps=$(cd "$(dirname "$0")/../.." && pwd)/scripts/deps
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
for tool in bash grep; do ln -s "$(command -v "$tool")" "$tmp/bin/$tool"; done
printf '#!%s\necho 1000\n' "$(command -v bash)" >"$tmp/bin/id"
# Every package is missing unless named in $tmp/installed (or "*" is).
printf '#!%s\ngrep -qx -e "${@: -1}" -e "[*]" %s/installed && echo -n "install ok installed"\nexit 0\n' \
  "$(command -v bash)" "$tmp" >"$tmp/bin/dpkg-query"
: >"$tmp/installed"
chmod +x "$tmp/bin/id" "$tmp/bin/dpkg-query"

run_deps() { PATH=$tmp/bin bash "$deps" "$@" >"$tmp/out" 2>&1; }

# which set: a package it must name, one it must not
while read -r set wanted unwanted; do
  status=0
  run_deps $set || status=$?
  [ "$status" -eq 1 ] || fail "deps $set: status $status, not 1: $(cat "$tmp/out")"
  line=$(grep '^  apt-get install ' "$tmp/out") || fail "deps $set names no packages: $(cat "$tmp/out")"
  grep -qw -- "$wanted" <<<"$line" || fail "deps $set does not name $wanted: $line"
  ! grep -qw -- "$unwanted" <<<"$line" || fail "deps $set names $unwanted: $line"
done <<'CASES'
run libsodium-dev libgtest-dev
run libtomlplusplus-dev expect
test libgtest-dev none-such
test libsodium-dev none-such
test lintian none-such
package debhelper libgtest-dev
package libsodium-dev expect
CASES

# Only the missing ones are named.
echo libsodium-dev >"$tmp/installed"
run_deps run || true
grep -q 'apt-get install .*libsqlite3-dev' "$tmp/out" || fail "missing packages not named"
! grep -qw libsodium-dev "$tmp/out" || fail "an installed package named: $(cat "$tmp/out")"

# Nothing missing: nothing said, status 0.
echo '*' >"$tmp/installed"
run_deps run || fail "deps run with everything installed: $(cat "$tmp/out")"
[ ! -s "$tmp/out" ] || fail "deps run with everything installed said: $(cat "$tmp/out")"

status=0
run_deps bogus || status=$?
[ "$status" -eq 2 ] || fail "deps bogus: status $status"
echo "scripts/deps without root and sudo: sound"
