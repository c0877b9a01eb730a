#!/usr/bin/env python3
"""How long SSH handshakes hold the board's event loop, seen by a telnet caller.

Serves a fresh board (telnet and SSH on free ports) and logs a telnet caller
on (past the logon, where the guards against a flood of logons would end
it); at the main menu the caller then types a choice the menu has not, over
and over, each when the menu is back. First alone for a while (the floor),
then while CLIENTS OpenSSH clients from ADDRESSES loopback addresses open SSH
connections back to back, each ending after the key exchange (no
authentication method is tried): first to a second board in a process of its
own (the machine as busy, the caller's board not: the floor under load), then
to the caller's board. Prints the reply delays (p50, p99, max, and those over
10 ms) of each phase and the connections made. With one client from one
address, a reply over 10 ms is one handshake holding the loop.

usage: ssh_storm.py BOARD_PROGRAM [--kex NAME] [--clients N] [--addresses N]
                    [--seconds S]
"""
import argparse
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_until(sock, token, timeout):
    seen = b""
    end = time.monotonic() + timeout
    while token not in seen:
        left = end - time.monotonic()
        if left <= 0 or not select.select([sock], [], [], left)[0]:
            raise RuntimeError("no %r from the board: %r" % (token, seen[-200:]))
        got = sock.recv(4096)
        if not got:
            raise RuntimeError("the board hung up: %r" % seen[-200:])
        seen += got


def reply_delays(sock, seconds):
    """Types a choice the main menu has not, each when the menu is back; the
    time to the menu's prompt again."""
    delays = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        start = time.perf_counter()
        sock.sendall(b"a")
        read_until(sock, b"Select: ", 60)
        delays.append(time.perf_counter() - start)
    return sorted(delays)


def figures(delays):
    def at(q):
        return delays[min(len(delays) - 1, int(q * len(delays)))] * 1000

    # A reply over 10 ms waited on something that held the loop.
    stalls = [d for d in delays if d > 0.010]
    held = ", %d over 10 ms (their median %.1f ms)" % (
        len(stalls), stalls[len(stalls) // 2] * 1000) if stalls else ", none over 10 ms"
    return "p50 %.2f ms, p99 %.2f ms, max %.2f ms (%d replies%s)" % (
        at(0.5), at(0.99), delays[-1] * 1000, len(delays), held)


def storm(ssh_port, kex, source, count_file):
    """One client's loop, a shell of its own (so that this process's probe
    shares no interpreter with it): a byte in `count_file` per connection."""
    options = ["-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
               "-o", "BatchMode=yes", "-o", "PreferredAuthentications=none",
               "-o", "ConnectTimeout=5", "-o", "LogLevel=QUIET"]
    if kex:
        options += ["-o", "KexAlgorithms=" + kex]
    ssh = " ".join(["ssh", "-p", str(ssh_port), "-b", source] + options +
                   ["storm@127.0.0.1", "true"])
    return subprocess.Popen(["sh", "-c", "while :; do %s </dev/null >/dev/null 2>&1; "
                             "printf . >>%s; done" % (ssh, count_file)],
                            start_new_session=True)


def serve(program, folder, name, log):
    """A fresh board in `folder`/`name`: its process, telnet port, SSH port."""
    data = os.path.join(folder, name)
    subprocess.run([program, "--data", data, "init"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([program, "--data", data, "user", "add", "Prober", "--password-stdin"],
                   input=b"probe-pass-1\n", check=True, stdout=subprocess.DEVNULL)
    port, ssh_port = free_port(), free_port()
    board = subprocess.Popen([program, "--data", data, "serve", "--port", str(port),
                              "--ssh-port", str(ssh_port), "--no-web"], stdout=log, stderr=log)
    return board, port, ssh_port


def storm_phase(caller, ssh_port, args, folder, name):
    """The clients against `ssh_port` while the caller's replies are timed:
    the delays and the connections made."""
    count_files = [os.path.join(folder, "%s-%d" % (name, i)) for i in range(args.clients)]
    clients = [storm(ssh_port, args.kex, "127.0.0.%d" % (1 + i % args.addresses),
                     count_files[i]) for i in range(args.clients)]
    try:
        time.sleep(0.5)
        loaded = reply_delays(caller, args.seconds)
    finally:
        for c in clients:
            os.killpg(c.pid, signal.SIGTERM)
            c.wait()
    connections = sum(os.path.getsize(f) for f in count_files if os.path.exists(f))
    return loaded, connections


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--kex", default="", help="the clients' KexAlgorithms; default theirs")
    parser.add_argument("--clients", type=int, default=16)
    parser.add_argument("--addresses", type=int, default=4)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="ssh-storm-") as folder:
        log = open(os.path.join(folder, "serve.log"), "w")
        board, port, ssh_port = serve(args.program, folder, "var", log)
        other, _, other_ssh_port = serve(args.program, folder, "other", log)
        try:
            for _ in range(100):
                try:
                    caller = socket.create_connection(("127.0.0.1", port), timeout=1)
                    break
                except OSError:
                    time.sleep(0.1)
            else:
                log.flush()
                raise RuntimeError("the board does not listen: " +
                                   open(os.path.join(folder, "serve.log")).read())
            caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            read_until(caller, b"User-ID: ", 10)
            # The board's offers answered (it replies once they are): ECHO, SGA
            # and BINARY taken, NAWS and TTYPE declined.
            caller.sendall(b"\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00"
                           b"\xff\xfc\x1f\xff\xfc\x18")
            caller.sendall(b"Prober\r")
            read_until(caller, b"Password: ", 10)
            caller.sendall(b"probe-pass-1\r")
            read_until(caller, b"Select: ", 10)
            floor = reply_delays(caller, min(args.seconds, 3))
            print("alone:", figures(floor))
            what = "%d SSH clients from %d addresses (kex %s)" % (
                args.clients, args.addresses, args.kex or "the client's default")
            elsewhere, made = storm_phase(caller, other_ssh_port, args, folder, "other")
            print("%s at another board: %s; %d connections" % (what, figures(elsewhere), made))
            loaded, made = storm_phase(caller, ssh_port, args, folder, "this")
            print("%s at this board: %s; %d connections" % (what, figures(loaded), made))
        finally:
            for b in (board, other):
                b.terminate()
                b.wait()
            log.close()


if __name__ == "__main__":
    sys.exit(main())
