#!/usr/bin/env bash
# `records dump` of a player file of 10^6 entries (LUMBOLA_BENCH_DUMP_ENTRIES)
# through a running board against the same dump with the board stopped, the
# server's peak memory while it runs, and one caller's status reply times
# while each dump runs against the same caller on the board without a dump.
#
#   bench/dump_bench.sh BUILD_DIR OUT_FILE
#
# Writes "name value" lines to OUT_FILE: dump_entries, dump_bytes, dump_stopped_s
# and dump_served_s (medians of LUMBOLA_BENCH_DUMP_ROUNDS runs, with _min and
# _max), dump_peak_before / dump_peak_after (VmHWM in bytes), and one line a
# round each of dumpview_during_p50 / _p99 (the caller's replies while one
# dump runs, in ms) and dumpview_idle_p50 / _p99 (the same caller for 2 s
# without a dump, just before).
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
board=$build/bin/quendril-board
loadgen=$build/bin/loadgen
entries=${LUMBOLA_BENCH_DUMP_ENTRIES:-1000000}
rounds=${LUMBOLA_BENCH_DUMP_ROUNDS:-3}
work=$(mktemp -d "${LUMBOLA_BENCH_TMP:-/tmp}/lumbola-dump-XXXXXX")
data=$work/data
pid=""

trap 'stop_server; rm -rf "$work"' EXIT

. "$(dirname "$0")/board_server.sh"

peak_bytes() { awk '/^VmHWM:/ { print $2 * 1024 }' "/proc/$pid/status"; }

# Seconds a dump takes, its output counted and dropped.
time_dump() {
    local t0 t1
    t0=$(date +%s.%N)
    "$board" --data "$data" records dump QUENDPLY.DAT | wc -c >"$work/bytes"
    t1=$(date +%s.%N)
    echo "$t0 $t1" | awk '{ printf "%.3f\n", $2 - $1 }'
}

# "NAME median", "NAME_min", "NAME_max" of the numbers on standard input.
summary() {
    sort -g | awk -v n="$1" '{ v[NR] = $1 } END {
        print n, v[int((NR + 1) / 2)]; print n "_min", v[1]; print n "_max", v[NR] }'
}

: >"$out"
# The first start settles the board (it runs the day's cleanup); the entries
# are written afterwards straight into the player file, as purchases store
# them (key 0 the folded user-id, the record without its trailing zeros).
start_server 8 dump_bench
stop_server
sqlite3 "$data/board.db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n
    WHERE i < $entries) INSERT INTO \"rec:QUENDPLY.DAT\"(k, data) SELECT CAST(printf('PLAYER%04d', i % 1000) AS BLOB),
    CAST(printf('Player%04d', i % 1000) AS BLOB) FROM n"
printf 'secret\n' | "$board" --data "$data" user add Caller001 --password-stdin --credits 1000 \
    --keys USER
echo "dump_entries $entries" >>"$out"

for _ in $(seq "$rounds"); do time_dump; done | summary dump_stopped_s >>"$out"
echo "dump_bytes $(cat "$work/bytes")" >>"$out"

start_server 8 dump_bench
# One caller viewing the status, each request when its reply has come: for
# 2 s without a dump, then for as long as one dump through the server runs
# (loadgen --during), once a round; p50 and p99 in ms.
# loadgen runs the dump through /bin/sh, which knows no bash function.
declare -f time_dump >"$work/time_dump.sh"
echo "time_dump >>'$work/served'" >>"$work/time_dump.sh"
export board data work
lg() {
    "$loadgen" --port "$port" --prefix Caller --password secret --counts 1 --modes view \
        --rounds 1 --warmup 0.2 "${@:2}" | awk -v n="$1" '{ print n "_p50", $5; print n "_p99", $6 }'
}
echo "dump_peak_before $(peak_bytes)" >>"$out"
: >"$work/served"
for _ in $(seq "$rounds"); do
    lg dumpview_idle --seconds 2 >>"$out"
    lg dumpview_during --during "bash '$work/time_dump.sh'" >>"$out"
done
summary dump_served_s <"$work/served" >>"$out"
echo "dump_peak_after $(peak_bytes)" >>"$out"
[ "$(cat "$work/bytes")" = "$(awk '$1 == "dump_bytes" { print $2 }' "$out")" ] || {
    echo "dump_bench: the dump through the server differs in length" >&2
    exit 1
}
stop_server
