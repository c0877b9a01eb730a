#!/usr/bin/env bash
# SSH or the web's WebSocket against telnet on one board: 64 callers of each
# buying at once (their purchases a second, and the ratio), then the other
# kind alone, and the time to log on by each; with the web, /status asked for
# all along (bench/line_load).
#
#   bench/line_bench.sh ssh|web BUILD_DIR OUT_FILE
#
# Writes "name value" lines to OUT_FILE (see bench/line_load/main.cpp).
# LUMBOLA_LINE_LOAD names another load program (the same callers for two
# builds of the board).
set -euo pipefail
kind=$1
build=$(cd "$2" && pwd)
out=$3
case $kind in
ssh) port_flag=--ssh-port ;;
web) port_flag=--web-port ;;
*)
    echo "usage: bench/line_bench.sh ssh|web BUILD_DIR OUT_FILE" >&2
    exit 2
    ;;
esac
board=$build/bin/quendril-board
callers=${LUMBOLA_BENCH_SSH_CALLERS:-64}
seconds=${LUMBOLA_BENCH_SECONDS:-5}
logons=${LUMBOLA_BENCH_SSH_LOGONS:-20}
work=$(mktemp -d "${LUMBOLA_BENCH_TMP:-/tmp}/lumbola-$kind-XXXXXX")
data=$work/data
pid=""
trap 'stop_server; rm -rf "$work"' EXIT
. "$(dirname "$0")/board_server.sh"

port=$((20000 + RANDOM % 20000))
"$board" --data "$data" init >/dev/null
start_server $((2 * callers + 8)) line_bench "$port_flag" # the first start makes the module's files
stop_server
# Unlimited purchases: DBMULTI (byte 17 of the settings record) YES.
settings=$("$board" --data "$data" records dump QUENDDAT.DAT)
echo "${settings:0:34}01${settings:36}" | "$board" --data "$data" records load QUENDDAT.DAT --yes
seq -f 'Caller%03g' 1 $((2 * callers)) |
    xargs -P "$(nproc)" -I{} sh -c "printf 'secret\n' | '$board' --data '$data' user add {} \
        --password-stdin --credits 1000000000 --keys USER"
start_server $((2 * callers + 8)) line_bench "$port_flag"
"${LUMBOLA_LINE_LOAD:-$build/bin/line_load}" "$kind" "$port" $((port + 1)) Caller secret "$callers" "$seconds" "$logons" >"$out"
