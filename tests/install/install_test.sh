#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a distribution
# gets. Usage: install_test.sh BUILD_DIR tree|unit
#   tree: the installed files, and the installed program serving a fresh data
#         directory from its own prefix (files copied, module loaded, SIGTERM).
#   unit: `systemd-analyze verify` on the installed unit; exits 77 (skipped)
#         where systemd-analyze is absent.
set -euo pipefail
build=$1 mode=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$mode" = unit ] && ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not found: the unit is not verified here" >&2
  exit 77
fi

tmp=$(mktemp -d)
server=""
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
  cat "$tmp/install.log" >&2
  fail "cmake --install"
}

unit=$prefix/lib/systemd/system/quendril-board.service
program=$prefix/bin/quendril-board

if [ "$mode" = unit ]; then
  # verify also checks that ExecStart names a program: the temporary prefix's.
  if ! out=$(systemd-analyze verify --man=no "$unit" 2>&1); then
    echo "$out" >&2
    fail "systemd-analyze verify $unit"
  fi
  if grep -F "quendril-board.service" <<<"$out" >&2; then
    fail "systemd-analyze verify warns about the unit"
  fi
  # The commented lines that grant a low port must hold up once uncommented.
  sed 's/^#\(CapabilityBoundingSet\|AmbientCapabilities\)=/\1=/' "$unit" >"$tmp/quendril-board.service"
  grep -qx 'AmbientCapabilities=CAP_NET_BIND_SERVICE' "$tmp/quendril-board.service" ||
    fail "no commented AmbientCapabilities line for a low port"
  out=$(systemd-analyze verify --man=no "$tmp/quendril-board.service" 2>&1) &&
    ! grep -F "quendril-board.service" <<<"$out" >&2 || {
    echo "$out" >&2
    fail "the unit with the low-port lines uncommented"
  }
  # The sysusers.d file makes the unit's user, here in a scratch root.
  if command -v systemd-sysusers >/dev/null; then
    mkdir -p "$tmp/root/etc"
    touch "$tmp/root/etc/"{passwd,group,shadow,gshadow}
    systemd-sysusers --root "$tmp/root" "$prefix/lib/sysusers.d/quendril-board.conf" >&2 ||
      fail "systemd-sysusers refuses the sysusers.d file"
    grep -q '^quendril:x:[0-9]*:[0-9]*:[^:]*:/var/lib/quendril-board:' "$tmp/root/etc/passwd" ||
      fail "no user quendril made: $(cat "$tmp/root/etc/passwd")"
  fi
  echo "systemd-analyze verify: $unit is sound"
  exit 0
fi

[ -x "$program" ] || fail "no program $program"
library=$(find "$prefix" -name libquendril.so -path '*/quendril/*')
[ -n "$library" ] || fail "no module library under $prefix"
for f in QUENDRIL.MDF quendril.msg; do
  cmp -s "$prefix/share/quendril/$f" "$(dirname "$0")/../../install/$f" ||
    fail "share/quendril/$f is not the installation's $f"
done
[ -f "$prefix/lib/sysusers.d/quendril-board.conf" ] || fail "no sysusers.d file"
for f in filter.d/quendril-board.conf jail.d/quendril-board.conf; do
  cmp -s "$prefix/etc/fail2ban/$f" "$(dirname "$0")/../../install/fail2ban/$f" ||
    fail "etc/fail2ban/$f is not the installation's $f"
done
[ -f "$unit" ] || fail "no unit $unit"
for page in man1/quendril-board.1 man5/quendril-board.toml.5; do
  [ -s "$prefix/share/man/$page" ] || fail "no manual page share/man/$page"
done
grep -qx "ExecStart=$program serve --data /var/lib/quendril-board" "$unit" ||
  fail "ExecStart is not the installed program: $(grep ExecStart= "$unit")"
grep -qx 'ExecReload=/bin/kill -HUP $MAINPID' "$unit" || fail "no ExecReload"
grep -qx 'User=quendril' "$unit" || fail "no dedicated user"
grep -qx 'StateDirectory=quendril-board' "$unit" || fail "no StateDirectory"
! grep -q '@QUENDRIL' "$unit" || fail "a variable left unsubstituted in the unit"

# The installed copy must take its files and its module from its own prefix,
# wherever that lies: the tree is moved, a marker added to its quendril.msg
# has to reach the new data directory, and serve starts only once the module
# library is loaded.
mv "$prefix" "$tmp/moved"
prefix=$tmp/moved program=$prefix/bin/quendril-board
echo "# copied from the installed prefix" >>"$prefix/share/quendril/quendril.msg"
data=$tmp/data
# A random port; another try when someone else holds it.
for _ in 1 2 3 4 5; do
  "$program" serve --data "$data" --port $((20000 + RANDOM % 40000)) --no-ssh --no-web 2>"$tmp/serve.log" &
  server=$!
  for _ in $(seq 100); do
    grep -q "serving" "$tmp/serve.log" && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "serving" "$tmp/serve.log" && break
  wait "$server" || true
  server=""
done
grep -q "serving" "$tmp/serve.log" || { cat "$tmp/serve.log" >&2; fail "serve did not start"; }
grep -qx "# copied from the installed prefix" "$data/quendril.msg" ||
  fail "the data directory's quendril.msg does not come from the prefix"
"$program" --data "$data" who >"$tmp/who.log" 2>&1 || { cat "$tmp/who.log" >&2; fail "who"; }
kill -TERM "$server"
status=0
wait "$server" || status=$?
server=""
[ "$status" -eq 0 ] || { cat "$tmp/serve.log" >&2; fail "serve ended with $status on SIGTERM"; }
echo "installed tree sound: $prefix"
