#!/usr/bin/env bash
# Callers viewing the status while the sysop's cleanup draws over a player
# file of 10^6 entries (LUMBOLA_BENCH_CLEANUP_ENTRIES): 256 callers
# (LUMBOLA_BENCH_CLEANUP_CALLERS) each send their next request when the reply has
# come, and the window is the time `quendril-board cleanup` takes through the
# control socket. Meanwhile 8 monitors ask for GET /status on the web port,
# each every 5 ms (bench/status_poll), each request on a connection of its
# own; its floor, the same
# requests for 1 s on the idle board before the callers come. And 16 telnet
# callers (LUMBOLA_BENCH_ECHO_CALLERS) at the User-ID prompt type one key at a
# time (bench/echo_probe), timing each key's echo; its floor, the same for
# 1 s on the idle board. Each round fills the file again and runs its own
# loadgen.
#
#   bench/cleanup_load.sh BUILD_DIR OUT_FILE
#
# Writes one "cleanupload ..." line per round (the fields of bench/loadgen)
# to OUT_FILE, cleanupload_entries, and per round status_poll's figures as
# cleanupweb_idle_* and cleanupweb_during_*, and echo_probe's as
# cleanupecho_idle_* and cleanupecho_during_*.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
board=$build/bin/quendril-board
loadgen=$build/bin/loadgen
# The load programs of this tree, whichever build serves (as line_compare.sh).
poll=${LUMBOLA_STATUS_POLL:-$build/bin/status_poll}
echo_probe=${LUMBOLA_ECHO_PROBE:-$build/bin/echo_probe}
typists=${LUMBOLA_BENCH_ECHO_CALLERS:-16}
entries=${LUMBOLA_BENCH_CLEANUP_ENTRIES:-1000000}
callers=${LUMBOLA_BENCH_CLEANUP_CALLERS:-256}
rounds=${LUMBOLA_BENCH_ROUNDS:-3}
work=$(mktemp -d "${LUMBOLA_BENCH_TMP:-/tmp}/lumbola-cleanload-XXXXXX")
data=$work/data
pid=""

trap 'stop_server; rm -rf "$work"' EXIT

. "$(dirname "$0")/board_server.sh"

entries_now() { sqlite3 "$data/board.db" 'SELECT count(*) - 1 FROM "rec:QUENDPLY.DAT"'; }

: >"$out"
# The first start settles the board (it runs the day's cleanup).
start_server $((callers + typists + 8)) cleanup_load
stop_server
seq -f 'Caller%03g' 1 "$callers" |
    xargs -P "$(nproc)" -I{} sh -c "printf 'secret\n' | '$board' --data '$data' user add {} \
        --password-stdin --credits 1000 --keys USER"
echo "cleanupload_entries $entries" >>"$out"
for _ in $(seq "$rounds"); do
    # Entries as purchases store them (see dump_bench.sh), and the draw due
    # at the next cleanup: DBDAY (byte 10 of the settings record) 1.
    sqlite3 "$data/board.db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1
        FROM n WHERE i < $entries) INSERT INTO \"rec:QUENDPLY.DAT\"(k, data) SELECT
        CAST(printf('CALLER%03d', i % $callers + 1) AS BLOB),
        CAST(printf('Caller%03d', i % $callers + 1) AS BLOB) FROM n"
    settings=$("$board" --data "$data" records dump QUENDDAT.DAT)
    echo "${settings:0:20}01${settings:22}" | "$board" --data "$data" records load QUENDDAT.DAT --yes
    start_server $((callers + typists + 8)) cleanup_load --web-port
    "$poll" $((port + 1)) "sleep 1" | sed 's/^/cleanupweb_idle_/' >>"$out"
    "$echo_probe" "$port" "$typists" "sleep 1" | sed 's/^/cleanupecho_idle_/' >>"$out"
    cleanup="'$board' --data '$data' cleanup --yes"
    # The typists' window is the cleanup's too: they run it once at the prompt.
    echo "'$echo_probe' $port $typists \"$cleanup\" >'$work/echo'" >"$work/during.sh"
    "$loadgen" --port "$port" --prefix Caller --password secret --counts "$callers" \
        --rounds 1 --warmup 0.5 --during "'$poll' $((port + 1)) 'sh $work/during.sh' >'$work/web'" |
        sed 's/^/cleanupload /' >>"$out"
    sed 's/^/cleanupweb_during_/' "$work/web" >>"$out"
    sed 's/^/cleanupecho_during_/' "$work/echo" >>"$out"
    stop_server
    left=$(entries_now)
    [ "$left" = 0 ] || {
        echo "cleanup_load: the cleanup left $left entries: it did not draw" >&2
        exit 1
    }
done
