#!/usr/bin/env bash
# The WAL of board.db under buyers: `serve --lines 1024` with its checkpoint
# thread, and again with QUENDRIL_INLINE_CHECKPOINTS=1 (SQLite's automatic
# checkpoint inside the commit), each on a copy of the same data directory.
# In each, 64 telnet callers buy back to back for LUMBOLA_BENCH_WAL_SECONDS
# (default 60) while board.db-wal's size is sampled every 50 ms; then 1 and
# 1,024 callers buy for LUMBOLA_BENCH_SECONDS (default 2) each.
#
#   bench/wal_load.sh BUILD_DIR OUT_FILE
#
# Writes "name value" lines to OUT_FILE: wal.MODE.peak_bytes (the largest
# size sampled while the 64 bought), wal.MODE.end_bytes, and
# "walload MODE ..." lines (a loadgen line each), for MODE thread and inline.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
board=$build/bin/quendril-board
loadgen=$build/bin/loadgen
wal_seconds=${LUMBOLA_BENCH_WAL_SECONDS:-60}
seconds=${LUMBOLA_BENCH_SECONDS:-2}
work=$(mktemp -d "${LUMBOLA_BENCH_TMP:-/tmp}/lumbola-wal-XXXXXX")
data=$work/data
pid=""
sampler=""

stop_sampler() {
    if [ -n "$sampler" ]; then
        kill "$sampler" 2>/dev/null || true
        wait "$sampler" 2>/dev/null || true
        sampler=""
    fi
}
trap 'stop_sampler; stop_server; rm -rf "$work"' EXIT

. "$(dirname "$0")/board_server.sh"

# The largest size of $1 seen until killed, written to $2 after each sample.
sample_peak() {
    local file=$1 peak_file=$2 peak=0 size
    while :; do
        size=$(stat -c %s "$file" 2>/dev/null || echo 0)
        if [ "$size" -gt "$peak" ]; then
            peak=$size
            echo "$peak" >"$peak_file"
        fi
        sleep 0.05
    done
}

# One data directory, prepared once: 1,024 users, DBMULTI YES. The board
# closes it with the WAL checkpointed and removed.
start_server 1024 wal_load
seq -f 'Caller%03g' 1 1024 |
    xargs -P "$(nproc)" -I{} sh -c "printf 'secret\n' | '$board' --data '$data' user add {} \
        --password-stdin --credits 1000000000 --keys USER"
stop_server
settings=$("$board" --data "$data" records dump QUENDDAT.DAT)
echo "${settings:0:34}01${settings:36}" | "$board" --data "$data" records load QUENDDAT.DAT --yes
cp -a "$data" "$work/prepared"

: >"$out"
for mode in thread inline; do
    rm -rf "$data"
    cp -a "$work/prepared" "$data"
    if [ "$mode" = inline ]; then
        QUENDRIL_INLINE_CHECKPOINTS=1 start_server 1024 wal_load
    else
        start_server 1024 wal_load
    fi
    echo 0 >"$work/peak"
    sample_peak "$data/board.db-wal" "$work/peak" &
    sampler=$!
    "$loadgen" --port "$port" --prefix Caller --password secret --counts 64 --modes buy \
        --seconds "$wal_seconds" --rounds 1 --warmup 0.5 --think-ms 0 |
        sed "s/^/walload $mode /" >>"$out"
    stop_sampler
    echo "wal.$mode.peak_bytes $(cat "$work/peak")" >>"$out"
    echo "wal.$mode.end_bytes $(stat -c %s "$data/board.db-wal" 2>/dev/null || echo 0)" >>"$out"
    "$loadgen" --port "$port" --prefix Caller --password secret --counts 1,1024 --modes buy \
        --seconds "$seconds" --rounds 1 --warmup 0.5 --think-ms 0 |
        sed "s/^/walload $mode /" >>"$out"
    stop_server
done
