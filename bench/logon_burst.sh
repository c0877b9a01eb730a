#!/usr/bin/env bash
# A burst of telnet logons (bench/loadgen --burst): N callers, each from a
# loopback address of its own, connect at once and type their user-id and
# password as soon as they are asked. Per round a fresh board: one caller logs
# on alone first (the floor: the board's peak memory after one password
# check), then the burst; the board's peak memory (VmHWM) after each.
#
#   bench/logon_burst.sh BUILD_DIR OUT_FILE
#
# Writes "name value" lines to OUT_FILE, one of each per round: burst_on,
# burst_busy, burst_waited, burst_seconds, burst_peak_floor and burst_peak
# (bytes), and burst_callers once. LUMBOLA_BENCH_BURST (default 64) callers,
# LUMBOLA_BENCH_BURST_ROUNDS (default 3) rounds.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
board=$build/bin/quendril-board
loadgen=$build/bin/loadgen
callers=${LUMBOLA_BENCH_BURST:-64}
rounds=${LUMBOLA_BENCH_BURST_ROUNDS:-3}
work=$(mktemp -d "${LUMBOLA_BENCH_TMP:-/tmp}/lumbola-burst-XXXXXX")
data=$work/data
pid=""

trap 'stop_server; rm -rf "$work"' EXIT

. "$(dirname "$0")/board_server.sh"

peak_bytes() { awk '/^VmHWM:/ { print $2 * 1024 }' "/proc/$pid/status"; }

: >"$out"
echo "burst_callers $callers" >>"$out"
# The first start makes the data folder; the users go in while it is stopped.
start_server $((callers + 1)) logon_burst
stop_server
{
    echo Floor001
    seq -f 'Burst%03g' 1 "$callers"
} | xargs -P "$(nproc)" -I{} sh -c "printf 'secret\n' | '$board' --data '$data' user add {} \
        --password-stdin --keys USER >/dev/null"
for round in $(seq "$rounds"); do
    start_server $((callers + 1)) logon_burst
    "$loadgen" --port "$port" --prefix Floor --password secret --burst 1 >/dev/null
    echo "burst_peak_floor $(peak_bytes)" >>"$out"
    "$loadgen" --port "$port" --prefix Burst --password secret --burst "$callers" >"$work/burst"
    echo "burst_peak $(peak_bytes)" >>"$out"
    read -r _ _ on busy waited seconds <"$work/burst"
    printf 'burst_on %s\nburst_busy %s\nburst_waited %s\nburst_seconds %s\n' \
        "$on" "$busy" "$waited" "$seconds" >>"$out"
    echo "logon_burst: round $round: $on on, $busy busy, $waited told to wait," \
        "$seconds s" >&2
    stop_server
done
