#!/usr/bin/env bash
# Callers viewing the status while `quendril-board backup` copies a board of
# 10^6 raffle entries (LUMBOLA_BENCH_BACKUP_ENTRIES) through the control
# socket: 256 callers (LUMBOLA_BENCH_BACKUP_CALLERS) each send their next
# request when the reply has come, and the window is the time the backup
# takes. The backup names its longest step: how long the loop was held.
#
#   bench/backup_load.sh BUILD_DIR OUT_FILE
#
# Writes one "backupload ..." line per round (the fields of bench/loadgen),
# and one "backupstep ..." line with the backup's own account of its steps.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
board=$build/bin/quendril-board
loadgen=$build/bin/loadgen
entries=${LUMBOLA_BENCH_BACKUP_ENTRIES:-1000000}
callers=${LUMBOLA_BENCH_BACKUP_CALLERS:-256}
rounds=${LUMBOLA_BENCH_ROUNDS:-3}
work=$(mktemp -d "${LUMBOLA_BENCH_TMP:-/tmp}/lumbola-backupload-XXXXXX")
data=$work/data
pid=""

trap 'stop_server; rm -rf "$work"' EXIT

. "$(dirname "$0")/board_server.sh"

: >"$out"
start_server $((callers + 8)) backup_load
stop_server
seq -f 'Caller%03g' 1 "$callers" |
    xargs -P "$(nproc)" -I{} sh -c "printf 'secret\n' | '$board' --data '$data' user add {} \
        --password-stdin --credits 1000 --keys USER"
# Entries as purchases store them (see dump_bench.sh).
sqlite3 "$data/board.db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1
    FROM n WHERE i < $entries) INSERT INTO \"rec:QUENDPLY.DAT\"(k, data) SELECT
    CAST(printf('CALLER%03d', i % $callers + 1) AS BLOB),
    CAST(printf('Caller%03d', i % $callers + 1) AS BLOB) FROM n"
echo "backupload_entries $entries" >>"$out"
start_server $((callers + 8)) backup_load
for round in $(seq "$rounds"); do
    "$loadgen" --port "$port" --prefix Caller --password secret --counts "$callers" \
        --rounds 1 --warmup 0.5 --during "'$board' --data '$data' backup '$work/copy-$round'" \
        --modes view | sed 's/^/backupload /' >>"$out"
    "$board" --data "$data" backup "$work/again-$round" | grep 'board.db' |
        sed 's/^/backupstep /' >>"$out"
    rm -rf "$work/copy-$round" "$work/again-$round"
done
stop_server
