#!/usr/bin/env python3
"""Strangers who never log on, against a caller who does.

Serves a fresh board (telnet and SSH on free ports, no web) with its default
hall, and measures three things:

  squatters at the telnet prompt: 48 connections, 4 from each of 12 loopback
    addresses, each reads telnet's "User-ID: " and then sends nothing. An SSH
    caller (a key of its own) then logs on: the time to the main menu against
    the same logon on the idle board. Then how long until the board has closed
    each of the 48 (the silence limit is 20 s).
  squatters at the SSH port: 48 connections, 4 from each of 12 addresses,
    that never send their SSH greeting. A telnet caller's time to "User-ID: "
    against the idle board, and when the 48 were closed (the greeting limit is
    10 s).
  a flood: FLOOD_ADDRESSES addresses each open RATE connections a second for
    SECONDS seconds and hold every one open in silence, as long as the board
    lets them. Every 2 s a caller from an address of its own tries to log on
    over telnet, connecting again while it is refused; the tries each logon
    took, and how many logons got through.

usage: hall_flood.py BOARD_PROGRAM [--seconds 60] [--rate 10] [--flood-addresses 64]
"""
import argparse
import os
import select
import socket
import subprocess
import sys
import tempfile
import time

PASSWORD = "flood-pass-1"
REFUSED = (b"All lines are busy", b"Too many calls from your address", b"busy, please call")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port, source, timeout=5):
    s = socket.socket()
    s.bind((source, 0))
    s.settimeout(timeout)
    s.connect(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def read_until(sock, tokens, timeout):
    """What came until one of `tokens` showed, or the board hung up, or the
    time was up: (the bytes, the token seen or None)."""
    seen = b""
    end = time.monotonic() + timeout
    while True:
        for t in tokens:
            if t in seen:
                return seen, t
        left = end - time.monotonic()
        if left <= 0 or not select.select([sock], [], [], left)[0]:
            return seen, None
        try:
            got = sock.recv(4096)
        except OSError:
            return seen, None
        if not got:
            return seen, None
        seen += got


def why(token, seen):
    """A try that did not get on: 'refused: ' and what the board said, or
    'failed: ' and the last it sent."""
    if token:
        return "refused: " + token.decode()
    return "failed: %r" % seen[-80:]


def telnet_logon(port, source):
    """One try: 'on' (at the main menu), 'refused' (told to call again) or
    'failed'; and the seconds it took."""
    start = time.perf_counter()
    try:
        s = connect(port, source)
    except OSError:
        return "refused: no connection", time.perf_counter() - start
    with s:
        seen, token = read_until(s, (b"User-ID: ",) + REFUSED, 30)
        if token != b"User-ID: ":
            return why(token, seen), time.perf_counter() - start
        s.sendall(b"Flood\r")
        seen, token = read_until(s, (b"Password: ",) + REFUSED, 30)
        if token != b"Password: ":
            return why(token, seen), time.perf_counter() - start
        s.sendall(PASSWORD.encode() + b"\r")
        seen, token = read_until(s, (b"Select: ",) + REFUSED, 30)
        took = time.perf_counter() - start
        if token == b"Select: ":
            s.sendall(b"X\r")
            read_until(s, (b"Goodbye",), 10)
            return "on", took
        return why(token, seen), took


def ssh_logon(ssh_port, key):
    """Seconds from starting OpenSSH's client to the main menu."""
    start = time.perf_counter()
    p = subprocess.Popen(["ssh", "-tt", "-p", str(ssh_port), "-i", key, "-o", "IdentitiesOnly=yes",
                          "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                          "-o", "LogLevel=QUIET", "-o", "BatchMode=yes", "Flood@127.0.0.1"],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    seen = b""
    end = time.monotonic() + 30
    while b"Select: " not in seen and time.monotonic() < end:
        if select.select([p.stdout], [], [], 1)[0]:
            got = os.read(p.stdout.fileno(), 4096)
            if not got:
                break
            seen += got
    took = time.perf_counter() - start
    p.kill()
    p.wait()
    if b"Select: " not in seen:
        raise RuntimeError("the SSH caller did not reach the main menu: %r" % seen[-200:])
    return took


def wait_closed(socks, limit):
    """Seconds from now until the board has closed each socket (None for any
    still open after `limit`)."""
    start = time.monotonic()
    closed = [None] * len(socks)
    while time.monotonic() - start < limit and None in closed:
        open_ = [i for i, c in enumerate(closed) if c is None]
        ready = select.select([socks[i] for i in open_], [], [], 0.2)[0]
        for i in open_:
            if socks[i] in ready:
                try:
                    got = socks[i].recv(65536)
                except OSError:
                    got = b""
                if not got:
                    closed[i] = time.monotonic() - start
    for s in socks:
        s.close()
    return closed


def closing(closed, limit):
    if None in closed:
        return "%d of %d still open after %.0f s" % (closed.count(None), len(closed), limit)
    return "all %d closed, the last %.1f s after the logon" % (len(closed), max(closed))


def ms(x):
    return "%.1f ms" % (x * 1000)


def squatters_at_telnet(port, ssh_port, key):
    floor = sorted(ssh_logon(ssh_port, key) for _ in range(3))[1]
    socks = []
    for a in range(12):
        for _ in range(4):
            s = connect(port, "127.5.0.%d" % (a + 1))
            if read_until(s, (b"User-ID: ",), 10)[1] is None:
                raise RuntimeError("a squatter got no prompt")
            socks.append(s)
    took = sorted(ssh_logon(ssh_port, key) for _ in range(3))[1]
    print("48 silent at telnet's prompt (12 addresses): SSH logon %s (idle board %s, %.2f x); %s" %
          (ms(took), ms(floor), took / floor, closing(wait_closed(socks, 30), 30)))


def squatters_at_ssh(port, ssh_port):
    def prompt():
        start = time.perf_counter()
        s = connect(port, "127.0.0.1")
        with s:
            if read_until(s, (b"User-ID: ",), 10)[1] is None:
                raise RuntimeError("no telnet prompt")
        return time.perf_counter() - start

    floor = sorted(prompt() for _ in range(5))[2]
    socks = [connect(ssh_port, "127.8.0.%d" % (a + 1)) for a in range(12) for _ in range(4)]
    time.sleep(0.2)
    took = sorted(prompt() for _ in range(5))[2]
    print("48 silent at the SSH port (12 addresses): telnet prompt %s (idle board %s); %s" %
          (ms(took), ms(floor), closing(wait_closed(socks, 20), 20)))


def flood(port, seconds, rate, addresses):
    """The flood in this process (non-blocking connects, never a byte sent),
    the caller's tries in between."""
    held = []
    opened = refused_fast = 0
    start = time.monotonic()
    next_open = start
    next_caller = start + 2
    results = []  # tries per logon
    refusals = {}  # what the refused tries were told
    gap = 1.0 / (rate * addresses)
    i = 0
    while time.monotonic() - start < seconds:
        now = time.monotonic()
        while next_open <= now:
            s = socket.socket()
            s.setblocking(False)
            s.bind(("127.6.%d.%d" % (i % addresses // 250, 1 + i % addresses % 250), 0))
            try:
                s.connect(("127.0.0.1", port))
            except BlockingIOError:
                pass
            except OSError:
                s.close()
                refused_fast += 1
                next_open += gap
                i += 1
                continue
            held.append(s)
            opened += 1
            i += 1
            next_open += gap
        # Drain what the board sent and drop what it closed.
        if held:
            ready = select.select(held, [], [], 0)[0]
            for s in ready:
                try:
                    got = s.recv(65536)
                except OSError:
                    got = b""
                if not got:
                    s.close()
                    held.remove(s)
        if now >= next_caller:
            tries, on = 0, False
            while tries < 20 and not on:
                tries += 1
                outcome, _ = telnet_logon(port, "127.7.0.1")
                if outcome == "on":
                    on = True
                    break
                if outcome.startswith("failed"):
                    raise RuntimeError("the caller's logon failed outright: " + outcome)
                refusals[outcome] = refusals.get(outcome, 0) + 1
            results.append(tries if on else None)
            next_caller = time.monotonic() + 2
        time.sleep(0.001)
    open_at_end = len(held)
    for s in held:
        s.close()
    ons = sorted(t for t in results if t is not None)
    tries = ("tries each: median %d, max %d" % (ons[len(ons) // 2], ons[-1])) if ons else "none"
    print("flood of %d addresses at %d connections/s each for %.0f s (%d connections): "
          "%d of %d logons got on in 20 tries, %s; %d of the flood's connections open at the end; "
          "refused tries: %s" %
          (addresses, rate, seconds, opened, len(ons), len(results), tries, open_at_end,
           ", ".join("%d %s" % (n, w) for w, n in sorted(refusals.items())) or "none"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--rate", type=int, default=10)
    parser.add_argument("--flood-addresses", type=int, default=64)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="hall-flood-") as folder:
        data = os.path.join(folder, "var")
        subprocess.run([args.program, "--data", data, "init"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([args.program, "--data", data, "user", "add", "Flood", "--password-stdin"],
                       input=(PASSWORD + "\n").encode(), check=True, stdout=subprocess.DEVNULL)
        key = os.path.join(folder, "key")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True)
        subprocess.run([args.program, "--data", data, "user", "set", "Flood", "--ssh-key-file",
                        key + ".pub"], check=True, stdout=subprocess.DEVNULL)
        port, ssh_port = free_port(), free_port()
        log = open(os.path.join(folder, "serve.log"), "w")
        board = subprocess.Popen([args.program, "--data", data, "serve", "--port", str(port),
                                  "--ssh-port", str(ssh_port), "--no-web"],
                                 stdout=log, stderr=log)
        try:
            for _ in range(100):
                try:
                    connect(port, "127.0.0.1").close()
                    break
                except OSError:
                    time.sleep(0.1)
            else:
                raise RuntimeError("the board does not listen")
            phases = [("48 silent at telnet's prompt", lambda: squatters_at_telnet(port, ssh_port, key)),
                      ("48 silent at the SSH port", lambda: squatters_at_ssh(port, ssh_port)),
                      ("the flood", lambda: flood(port, args.seconds, args.rate,
                                                  args.flood_addresses))]
            for name, phase in phases:
                try:
                    phase()
                except RuntimeError as e:
                    print("%s: %s" % (name, e))
                    time.sleep(25)  # what the phase left open goes before the next
        finally:
            board.terminate()
            board.wait()
            log.close()


if __name__ == "__main__":
    sys.exit(main())
