#!/usr/bin/env bash
# The Debian package as a sysop uses it. Usage: package_test.sh WORK_DIR
#   - scripts/package builds it (lintian clean) into WORK_DIR;
#   - a package of a higher version is rebuilt from the same build tree;
#   - in a throwaway root (an overlay of / in a mount and network namespace of
#     its own, where the board's default ports are free) the package is
#     installed, the service started as its unit says, as its system user
#     (no systemd runs here), a caller logs on; the higher version is
#     installed over it and the caller logs on again; then remove and purge.
# Where no such root can be had, it runs on this machine itself and removes
# the package afterwards, if nothing of the package is here before.
# Skipped (77) without the packaging tools or root. QUENDRIL_PACKAGE_JOBS
# sets the build's parallel jobs (all cores by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
data=/var/lib/quendril-board
password=tulip-4711

# One phase of the installed package's life, run inside the root.
# shellcheck disable=SC2317
installed_life() {
  local deb1=$1 deb2=$2 v1=$3 v2=$4 log=$5
  local unit=/lib/systemd/system/quendril-board.service as_board=(runuser -u quendril --)
  board() { "${as_board[@]}" quendril-board --data "$data" "$@"; }
  serve_and_log_on() {
    local what=$1 exec user server status=0
    # The unit's own command line and user, as systemd would start it.
    exec=$(sed -n 's/^ExecStart=//p' "$unit")
    user=$(sed -n 's/^User=//p' "$unit")
    [ -n "$exec" ] && [ "$user" = quendril ] || fail "$what: no ExecStart or User in $unit"
    (cd "$data" && umask 077 && exec setpriv --reuid="$user" --regid="$user" --init-groups \
      -- $exec) 2>"$log/serve.log" &
    server=$!
    for _ in $(seq 200); do
      grep -q "serving" "$log/serve.log" && break
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    grep -q "serving" "$log/serve.log" || {
      cat "$log/serve.log" >&2
      fail "$what: the service did not start"
    }
    expect "$here/logon.exp" 2323 Alice "$password" >&2 || fail "$what: Alice's logon"
    # The web terminal's script comes from Debian's xterm.js, a dependency.
    local reply
    reply=$(
      exec 3<>/dev/tcp/127.0.0.1/8080
      printf 'GET /xterm.js HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
      cat <&3
    ) || fail "$what: no answer on the web port"
    grep -q '^HTTP/1.1 200' <<<"$reply" && grep -q 'Terminal' <<<"$reply" ||
      fail "$what: /xterm.js is not the terminal: $(head -c 300 <<<"$reply")"
    kill -TERM "$server"
    wait "$server" || status=$?
    [ "$status" -eq 0 ] || {
      cat "$log/serve.log" >&2
      fail "$what: the service ended with $status on SIGTERM"
    }
  }
  installed_version() { dpkg-query -W -f='${Version}' quendril-board; }

  echo "== install $v1" >&2
  apt-get install -y "$deb1" >"$log/install.log" 2>&1 || {
    cat "$log/install.log" >&2
    fail "installing $deb1"
  }
  [ "$(installed_version)" = "$v1" ] || fail "installed version $(installed_version), not $v1"
  [ "$(quendril-board --version)" = "quendril-board $v1" ] ||
    fail "--version says $(quendril-board --version), the package $v1"
  getent passwd quendril | grep -q ":$data:" || fail "no system user quendril with home $data"
  [ "$(stat -c '%U %a' "$data")" = "quendril 700" ] ||
    fail "$data is $(stat -c '%U %a' "$data"), not quendril's alone"
  for f in board.toml board.db QUENDRIL.MDF quendril.msg; do
    [ -f "$data/$f" ] || fail "no $data/$f after the install"
  done
  [ -L /etc/systemd/system/multi-user.target.wants/quendril-board.service ] ||
    fail "the service is not enabled"
  [ -z "$(board user list --keys SYSOP | grep -v '^USER-ID ')" ] ||
    fail "a sysop before the sysop made one"
  # The one line that says how to make the first sysop, followed to the letter.
  local line
  line=$(grep -o 'make its first sysop with: .*' "$log/install.log") ||
    fail "the install does not say how to make the first sysop: $(cat "$log/install.log")"
  line=${line#make its first sysop with: }
  line=${line%$'\r'} # apt ends the lines of what dpkg ran with CR LF
  line=${line/NAME/Sysop}
  # shellcheck disable=SC2086
  echo "$password" | $line --password-stdin >&2 || fail "the first sysop: $line"
  board user list --keys SYSOP | grep -q '^Sysop ' || fail "no sysop Sysop made by: $line"
  echo "$password" | board user add Alice --password-stdin >&2 || fail "user add Alice"
  serve_and_log_on "$v1"

  echo "== upgrade to $v2" >&2
  echo "# the sysop's own line" >>"$data/board.toml"
  apt-get install -y "$deb2" >"$log/upgrade.log" 2>&1 || {
    cat "$log/upgrade.log" >&2
    fail "upgrading to $deb2"
  }
  [ "$(installed_version)" = "$v2" ] || fail "upgraded version $(installed_version), not $v2"
  [ "$(quendril-board --version)" = "quendril-board $v2" ] ||
    fail "--version after the upgrade: $(quendril-board --version)"
  ! grep -q 'first sysop' "$log/upgrade.log" || fail "the upgrade made a new board"
  grep -qx "# the sysop's own line" "$data/board.toml" || fail "the upgrade rewrote board.toml"
  board user show Alice >&2 || fail "Alice is gone after the upgrade"
  serve_and_log_on "$v2"

  echo "== remove" >&2
  apt-get remove -y quendril-board >"$log/remove.log" 2>&1 || {
    cat "$log/remove.log" >&2
    fail "apt-get remove"
  }
  ! command -v quendril-board >/dev/null || fail "the program is still there after remove"
  [ ! -e /usr/lib/x86_64-linux-gnu/quendril ] && [ ! -e /usr/share/quendril ] ||
    fail "the module library or the installation's files left after remove"
  [ -f "$data/board.db" ] && [ -f "$data/board.toml" ] || fail "remove took the board's data"
  grep -qx "# the sysop's own line" "$data/board.toml" || fail "remove changed board.toml"

  echo "== purge" >&2
  apt-get purge -y quendril-board >"$log/purge.log" 2>&1 || {
    cat "$log/purge.log" >&2
    fail "apt-get purge"
  }
  [ ! -e "$data" ] || fail "$data left after purge"
  [ -z "$(dpkg-query -W -f='${Status}' quendril-board 2>/dev/null | grep -v not-installed)" ] ||
    fail "dpkg still knows the package: $(dpkg-query -W -f='${Status}' quendril-board)"
  [ ! -e /etc/fail2ban/jail.d/quendril-board.conf ] || fail "fail2ban's jail left after purge"
  [ ! -e /etc/systemd/system/multi-user.target.wants/quendril-board.service ] ||
    fail "the service's enable link left after purge"
  getent passwd quendril >/dev/null || fail "purge removed the system user, which stays"
  echo "== installed, served, upgraded, removed and purged" >&2
}

# Inside the throwaway root: the root's own /proc, /dev and loopback, then the
# package's life in it.
if [ "${1:-}" = --inside ]; then
  shift
  root=$1
  shift
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  ip link set lo up
  exec chroot "$root" env -u QUENDRIL_DATA PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    bash "$here/package_test.sh" --life "$@"
fi
if [ "${1:-}" = --life ]; then
  shift
  installed_life "$@"
  exit 0
fi

[ $# -eq 1 ] || {
  echo "usage: package_test.sh WORK_DIR" >&2
  exit 2
}
work=$1
for tool in dpkg-buildpackage dh lintian fakeroot expect telnet; do
  command -v "$tool" >/dev/null || skip "$tool not found (scripts/deps test installs it)"
done
[ "$(id -u)" -eq 0 ] || skip "not root: the package cannot be installed here"
jobs=${QUENDRIL_PACKAGE_JOBS:-$(nproc)}
start=$SECONDS
rm -rf "$work"
mkdir -p "$work/log"
out=$work/package

"$top/scripts/package" --out "$out" --jobs "$jobs" >"$work/log/package.log" 2>&1 || {
  tail -n 60 "$work/log/package.log" >&2
  fail "scripts/package"
}
v1=$(cd "$out/source" && dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
deb1=$out/quendril-board_${v1}_${arch}.deb
[ -f "$deb1" ] || fail "no $deb1"
echo "built $deb1 in $((SECONDS - start)) s" >&2

# The next version, as its release would make it: a changelog entry, built
# in the same tree, whose build folder is kept (-nc), so that only what the
# version changes is compiled again.
v2="$v1+rebuild1"
(
  cd "$out/source"
  {
    printf 'quendril-board (%s) unstable; urgency=medium\n\n' "$v2"
    printf '  * A rebuild to test the upgrade from %s.\n\n' "$v1"
    printf ' -- Lumbola developers <developers@lumbola.example>  %s\n\n' "$(date -R)"
    cat debian/changelog
  } >debian/changelog.new
  mv debian/changelog.new debian/changelog
  rm -f debian/debhelper-build-stamp
  dpkg-buildpackage -b -nc -us -uc -j"$jobs"
) >"$work/log/rebuild.log" 2>&1 || {
  tail -n 60 "$work/log/rebuild.log" >&2
  fail "rebuilding as $v2"
}
deb2=$out/quendril-board_${v2}_${arch}.deb
[ -f "$deb2" ] || fail "no $deb2"
echo "rebuilt as $deb2 at $((SECONDS - start)) s" >&2

life=("$deb1" "$deb2" "$v1" "$v2" "$work/log")
mkdir -p "$work/overlay/upper" "$work/overlay/work" "$work/overlay/root"
if unshare --mount --net --fork sh -c "mount -t overlay overlay -o \
lowerdir=/,upperdir=$work/overlay/upper,workdir=$work/overlay/work $work/overlay/root" \
  2>/dev/null; then
  echo "in a throwaway root: an overlay of / in namespaces of its own" >&2
  unshare --mount --net --fork sh -c "mount -t overlay overlay -o \
lowerdir=/,upperdir=$work/overlay/upper,workdir=$work/overlay/work $work/overlay/root &&
exec bash '$here/package_test.sh' --inside '$work/overlay/root' $(printf "'%s' " "${life[@]}")"
else
  echo "no throwaway root here: on this machine itself" >&2
  if dpkg-query -W quendril-board >/dev/null 2>&1 || [ -e "$data" ]; then
    skip "quendril-board or $data is on this machine already: not touched"
  fi
  [ ! -d /run/systemd/system ] || skip "systemd runs here: installing would start the service"
  for port in 2323 2222 8080; do
    ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || skip "port $port is in use here"
  done
  had_user=$(getent passwd quendril || true)
  status=0
  (installed_life "${life[@]}") || status=$?
  dpkg-query -W quendril-board >/dev/null 2>&1 && apt-get purge -y quendril-board >/dev/null 2>&1
  [ -n "$had_user" ] || userdel quendril 2>/dev/null || true
  [ "$status" -eq 0 ] || exit "$status"
fi
# The copied tree with its build folder and the root's upper layer are large;
# the packages and the logs stay.
rm -rf "$out/source" "$work/overlay"
echo "package test: passed in $((SECONDS - start)) s"
