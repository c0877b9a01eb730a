#!/usr/bin/env bash
# The figures of the real board on loopback: the resident memory of an idle
# board (1 line and 1,024 lines), then telnet callers buying and viewing the
# status (bench/loadgen) on a board of 1,024 lines, one for each caller.
#
#   bench/server_bench.sh BUILD_DIR OUT_FILE
#
# Writes "name value" lines to OUT_FILE: idle_rss_1 and idle_rss_1024 in
# bytes, one "loadgen ..." line per phase (see bench/loadgen/main.cpp), and
# entries_on_disk / purchases_confirmed from a count of the player file.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
board=$build/bin/quendril-board
loadgen=$build/bin/loadgen
callers=${LUMBOLA_BENCH_CALLERS:-1024}
counts=${LUMBOLA_BENCH_COUNTS:-1,16,64,256,1024}
seconds=${LUMBOLA_BENCH_SECONDS:-2}
rounds=${LUMBOLA_BENCH_ROUNDS:-3}
work=$(mktemp -d "${LUMBOLA_BENCH_TMP:-/tmp}/lumbola-serve-XXXXXX")
data=$work/data
pid=""

trap 'stop_server; rm -rf "$work"' EXIT

. "$(dirname "$0")/board_server.sh"

vm_rss_bytes() {
    awk '/^VmRSS:/ { print $2 * 1024 }' "/proc/$pid/status"
}

: >"$out"
# Idle: the board settles (its first start also runs the day's cleanup).
for lines in 1 1024; do
    start_server "$lines" server_bench
    sleep 1
    echo "idle_rss_$lines $(vm_rss_bytes)" >>"$out"
    stop_server
done

# Unlimited purchases: DBMULTI (byte 17 of the settings record) YES.
settings=$("$board" --data "$data" records dump QUENDDAT.DAT)
echo "${settings:0:34}01${settings:36}" | "$board" --data "$data" records load QUENDDAT.DAT --yes

start_server 1024 server_bench
seq -f 'Caller%03g' 1 "$callers" |
    xargs -P "$(nproc)" -I{} sh -c "printf 'secret\n' | '$board' --data '$data' user add {} \
        --password-stdin --credits 1000000000 --keys USER"
"$loadgen" --port "$port" --prefix Caller --password secret --counts "$counts" \
    --seconds "$seconds" --rounds "$rounds" --warmup 0.5 --think-ms 100 |
    sed 's/^/loadgen /' >>"$out"
stop_server

# Every purchase the callers saw confirmed is on disk (the Counter record aside).
rows=$(sqlite3 "$data/board.db" 'SELECT count(*) FROM "rec:QUENDPLY.DAT"')
echo "entries_on_disk $((rows - 1))" >>"$out"
awk '$2 == "buy" { n += $9 } END { print "purchases_confirmed", n + 0 }' "$out" >>"$out"
