#!/usr/bin/env bash
# SSH or the web's WebSocket against telnet on one board: 64 callers of each
# buying at once (their purchases a second, and the ratio), then the other
# kind alone, and the time to log on by each; with the web, /status asked for
# all along (bench/line_load).
#
#   bench/line_bench.sh ssh|web BUILD_DIR OUT_FILE
#
# Writes "name value" lines to OUT_FILE (see bench/line_load/main.cpp).
set -euo pipefail
kind=$1
build=$(cd "$2" && pwd)
out=$3
case $kind in
ssh) port_flag=--ssh-port off_flag=--no-web ;;
web) port_flag=--web-port off_flag=--no-ssh ;;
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
trap '[ -z "$pid" ] || { kill -TERM "$pid"; wait "$pid" || true; }; rm -rf "$work"' EXIT

# Starts the board on $port and the next port; when either is taken, on the
# next two, up to 20 times.
start() {
    local _try
    for _try in $(seq 20); do
        "$board" serve --data "$data" --port "$port" "$port_flag" $((port + 1)) "$off_flag" \
            --lines $((2 * callers + 8)) 2>"$work/serve.err" &
        pid=$!
        for _ in $(seq 100); do
            grep -q "serving" "$work/serve.err" && return 0
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        wait "$pid" 2>/dev/null || true
        pid=""
        grep -q "cannot listen" "$work/serve.err" || break
        port=$((port + 2))
    done
    cat "$work/serve.err" >&2
    exit 1
}
stop() {
    kill -TERM "$pid"
    wait "$pid" || true
    pid=""
}

port=$((20000 + RANDOM % 20000))
"$board" --data "$data" init >/dev/null
start # the first start makes the module's files
stop
# Unlimited purchases: DBMULTI (byte 17 of the settings record) YES.
settings=$("$board" --data "$data" records dump QUENDDAT.DAT)
echo "${settings:0:34}01${settings:36}" | "$board" --data "$data" records load QUENDDAT.DAT --yes
seq -f 'Caller%03g' 1 $((2 * callers)) |
    xargs -P "$(nproc)" -I{} sh -c "printf 'secret\n' | '$board' --data '$data' user add {} \
        --password-stdin --credits 1000000000 --keys USER"
start
"$build/bin/line_load" "$kind" "$port" $((port + 1)) Caller secret "$callers" "$seconds" "$logons" >"$out"
