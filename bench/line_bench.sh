#!/usr/bin/env bash
# SSH or the web's WebSocket against telnet on one board: 64 callers of each
# buying at once (their purchases a second, and the ratio), then the other
# kind alone, and the time to log on by each; with the web, /status asked for
# all along (bench/line_load). The web's board has a raffle history first
# (a rehearsal: 30 days of the board's calendar in seconds, a draw a day,
# callers buying all along), so that /status is the full page; the same run
# then goes once more on a copy of the board taken before the rehearsal, no
# raffle published, for today's page: its /status figures as web.today.*.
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
# The raffle's history as the board writes it: serve with the calendar at a
# day in RAFFLE_DAY_S seconds, a raffle of one day (DBRESET and DBDAY, bytes
# 9 and 10 of the settings record), while 4 callers buy, until board.db holds
# 20 draws and 30 days; then the raffle's length as it was.
rehearse_raffle() {
    local before draws=0 days=0 waited=0
    before=$("$board" --data "$data" records dump QUENDDAT.DAT)
    echo "${before:0:18}0101${before:22}" | "$board" --data "$data" records load QUENDDAT.DAT --yes
    start_server $((2 * callers + 8)) line_bench "$port_flag" --time-scale 100000
    "$build/bin/loadgen" --port "$port" --prefix Caller --password secret --counts 4 \
        --modes buy --warmup 0 --seconds 60 --rounds 1 >/dev/null &
    local buyers=$!
    while [ "$draws" -lt 20 ] || [ "$days" -lt 30 ]; do
        [ "$waited" -lt 120 ] || {
            echo "line_bench: the rehearsal made $draws draws and $days days in 120 s" >&2
            return 1
        }
        sleep 1
        waited=$((waited + 1))
        draws=$(sqlite3 -readonly "$data/board.db" 'SELECT COUNT(*) FROM raffle_draws' 2>/dev/null || echo 0)
        days=$(sqlite3 -readonly "$data/board.db" 'SELECT COUNT(*) FROM raffle_days' 2>/dev/null || echo 0)
    done
    kill "$buyers" 2>/dev/null || true
    wait "$buyers" 2>/dev/null || true
    stop_server
    local after
    after=$("$board" --data "$data" records dump QUENDDAT.DAT)
    echo "${after:0:18}${before:18:4}${after:22}" | "$board" --data "$data" records load QUENDDAT.DAT --yes
    echo "line_bench: raffle history of $draws draws and $days days" >&2
}

start_server $((2 * callers + 8)) line_bench "$port_flag" # the first start makes the module's files
stop_server
# Unlimited purchases: DBMULTI (byte 17 of the settings record) YES.
settings=$("$board" --data "$data" records dump QUENDDAT.DAT)
echo "${settings:0:34}01${settings:36}" | "$board" --data "$data" records load QUENDDAT.DAT --yes
seq -f 'Caller%03g' 1 $((2 * callers)) |
    xargs -P "$(nproc)" -I{} sh -c "printf 'secret\n' | '$board' --data '$data' user add {} \
        --password-stdin --credits 1000000000 --keys USER"
load() {
    "${LUMBOLA_LINE_LOAD:-$build/bin/line_load}" "$kind" "$port" $((port + 1)) Caller secret "$callers" "$seconds" "$logons"
}
if [ "$kind" = ssh ]; then
    start_server $((2 * callers + 8)) line_bench "$port_flag"
    load >"$out"
    exit 0
fi
cp -a "$data" "$work/today"
rehearse_raffle
start_server $((2 * callers + 8)) line_bench "$port_flag"
load >"$out"
stop_server
data=$work/today
start_server $((2 * callers + 8)) line_bench "$port_flag"
load | sed -n 's/^web\.status_/web.today.status_/p' >>"$out"
