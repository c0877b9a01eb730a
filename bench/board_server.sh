# The board program as the benchmarks start and stop it; sourced by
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
# $2 names the benchmark in a failure. With $3 (--ssh-port or --web-port)
# that front end also serves, on the port after $port; otherwise telnet alone.
# Any further arguments go to serve as they are (say, --time-scale X).
start_server() {
    local lines=$1 name=$2 second=${3:-} step=1 tries
    local -a extra=("${@:4}")
    local -a fronts=(--no-ssh --no-web)
    [ -z "$second" ] || step=2
    port=${port:-$((20000 + RANDOM % 20000))}
    for tries in $(seq 20); do
        case $second in
        --ssh-port) fronts=(--ssh-port $((port + 1)) --no-web) ;;
        --web-port) fronts=(--web-port $((port + 1)) --no-ssh) ;;
        esac
        "$board" serve --data "$data" --port "$port" --lines "$lines" "${fronts[@]}" "${extra[@]}" \
            2>"$work/serve.err" &
        pid=$!
        for _ in $(seq 100); do
            grep -q "serving" "$work/serve.err" && return 0
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        wait "$pid" 2>/dev/null || true
        pid=""
        grep -q "cannot listen" "$work/serve.err" || break
        port=$((port + step))
    done
    echo "$name: the board did not start:" >&2
    cat "$work/serve.err" >&2
    return 1
}
