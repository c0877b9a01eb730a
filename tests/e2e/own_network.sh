#!/usr/bin/env bash
# Runs a command in a network namespace of its own, where the board's default
# ports (telnet 2323, SSH 2222, the web 8080) are always free, whatever else
# the machine serves. Where no namespace can be had, the command runs here if
# those ports are free, and is skipped (status 77) naming the first that is not.
set -u
if unshare --net --map-root-user ip link set lo up 2>/dev/null; then
    exec unshare --net --map-root-user bash -c 'ip link set lo up && exec "$@"' bash "$@"
fi
for port in 2323 2222 8080; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        echo "SKIP: port $port is in use here and no network namespace of its own can be had"
        exit 77
    fi
done
exec "$@"
