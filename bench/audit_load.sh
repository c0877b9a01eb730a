#!/usr/bin/env bash
# A status viewer while `audit` lists a long trail through the server (run by
# hand): ENTRIES audit entries (default 10^6) put into board.db of a fresh
# board, then 3 rounds of the viewer alone for 2 s and the viewer while the
# whole listing is read; loadgen's lines (bench/loadgen/main.cpp: the rate,
# p50, p99 and longest reply) and the listing's time.
#
#   bench/audit_load.sh BUILD_DIR [ENTRIES]
set -euo pipefail
build=$(cd "$1" && pwd)
board=$build/bin/quendril-board
loadgen=$build/bin/loadgen
work=$(mktemp -d "${LUMBOLA_BENCH_TMP:-/tmp}/lumbola-audit-XXXXXX")
data=$work/data
pid=""
trap 'stop_server; rm -rf "$work"' EXIT
. "$(dirname "$0")/board_server.sh"
start_server 8 audit_load
stop_server
sqlite3 "$data/board.db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n
    WHERE i < ${2:-1000000}) INSERT INTO audit(time, summary, detail)
    SELECT 1767225600 + i, 'Logon: Caller' || (i % 1000), 'line ' || (i % 32) FROM n"
printf 'secret\n' | "$board" --data "$data" user add Caller001 --password-stdin --credits 1000 \
    --keys USER
start_server 8 audit_load
export board data
listing='t0=$(date +%s.%N); "$board" --data "$data" audit >/dev/null; t1=$(date +%s.%N);
    echo "$t0 $t1" | awk "{ printf \"listing %.2f s\n\", \$2 - \$1 }" >&2'
for _ in 1 2 3; do
    echo "alone:"
    "$loadgen" --port "$port" --prefix Caller --password secret --counts 1 --modes view \
        --rounds 1 --warmup 0.2 --seconds 2
    echo "during the listing:"
    "$loadgen" --port "$port" --prefix Caller --password secret --counts 1 --modes view \
        --rounds 1 --warmup 0.2 --during "bash -c '$listing'"
done
