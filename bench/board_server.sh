# The board program as the telnet benchmarks start and stop it; sourced by
# them. Uses $board, $data and $work; keeps the server's process id in $pid
# and its port in $port.

stop_server() {
    if [ -n "$pid" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
    fi
}

# Starts the board with $1 lines on a free port (tried from a random one up);
# $2 names the benchmark in a failure.
start_server() {
    local lines=$1 name=$2 tries
    port=${port:-$((20000 + RANDOM % 20000))}
    for tries in $(seq 20); do
        "$board" serve --data "$data" --port "$port" --lines "$lines" --no-ssh --no-web 2>"$work/serve.err" &
        pid=$!
        for _ in $(seq 100); do
            grep -q "serving" "$work/serve.err" && return 0
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        wait "$pid" 2>/dev/null || true
        pid=""
        grep -q "cannot listen" "$work/serve.err" || break
        port=$((port + 1))
    done
    echo "$name: the board did not start:" >&2
    cat "$work/serve.err" >&2
    return 1
}
