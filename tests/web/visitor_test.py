#!/usr/bin/env python3
"""The public status page as a visitor sees it, after a rehearsed week.

A board served with --time-scale (a day in a few seconds) draws every second
day; four telnet callers buy entries day by day. Then, between two daily
cleanups, a caller reads Lumbola's own status screen and headless Chromium
loads /status: the jackpot and the days to the draw agree, the draws are the
ones the audit trail recorded, /status.json agrees with the page, the charts
carry one mark per day of the raffle, and the page fits a phone and a desktop
window without a horizontal scroll. A new board's page says in words that
nothing happened yet. Screenshots of both window sizes go to the output folder.

usage: visitor_test.py BOARD_PROGRAM OUTPUT_FOLDER
"""
import base64
import datetime
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import chromium, free_port  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402

# 14400 times as fast: a board day lasts 6 s, long enough for the day's
# purchases and for reading the screen and the page between two cleanups.
TIME_SCALE = "14400"
SYSOP_PASSWORD = "sysop-pass-12"
CALLERS = ["Ann", "Ben", "Cay", "Dov"]
# Who tries to buy an entry after each daily cleanup (the first row: before
# the first one). One entry per member and raffle; a raffle lasts two days,
# so one raffle has a single entry and is reset without a draw.
PURCHASES = [
    ["Ann", "Ben"],
    ["Cay"],
    ["Ann"],
    [],
    ["Ben", "Cay", "Dov"],
    ["Ann"],
    ["Dov", "Ann"],
    ["Ben"],
]
WINDOWS = [(360, 640), (1280, 800)]
DEADLINE = 30  # seconds for anything the board should show soon


class Failures:
    """Checks that let the rest run; the test fails at the end naming each."""

    def __init__(self):
        self.found = []

    def check(self, ok, what):
        if not ok:
            self.found.append(what)
            print("FAIL:", what, file=sys.stderr)


def wait_until(what, probe, seconds=DEADLINE):
    deadline = time.time() + seconds
    while time.time() < deadline:
        got = probe()
        if got:
            return got
        time.sleep(0.05)
    raise AssertionError("waited %d s for %s" % (seconds, what))


class Caller:
    """A telnet caller: strips the option negotiation, keeps the text."""

    ANSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]|\x00")

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE)
        self.sock.settimeout(0.2)
        self.text = ""

    def _read(self):
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            return
        if not data:
            raise AssertionError("the board hung up:\n" + self.text[-2000:])
        data = re.sub(rb"\xff\xfa.*?\xff\xf0|\xff[\xfb-\xfe].|\xff[\xf0-\xfa]", b"", data,
                      flags=re.S)
        self.text += self.ANSI.sub(b"", data).decode("cp437")

    def send(self, keys):
        self.text = ""
        self.sock.sendall(keys.encode())

    def expect(self, pattern, seconds=DEADLINE):
        deadline = time.time() + seconds
        while time.time() < deadline:
            m = re.search(pattern, self.text)
            if m:
                return m
            self._read()
        raise AssertionError("not seen: %r\n--- received ---\n%s" % (pattern, self.text[-2000:]))

    def log_on(self, user, password):
        self.expect(r"User-ID: ")
        self.send(user + "\r\n")
        self.expect(r"Password: ")
        self.send(password + "\r\n")
        self.expect(r"Select: ")

    def status(self):
        """Lumbola's status screen, shown again at its Command: prompt."""
        self.send("\r\n")
        m = self.expect(r"(?s)Last winner  : (\S+)\r\n Prize won    : (.*?)\r\n"
                        r" Jackpot now  : (\d+).*?Days to draw : (\d+).*?Command: ")
        won = re.match(r"\s*(\d+)", m.group(2))
        return {"winner": m.group(1), "won": int(won.group(1)) if won else None,
                "jackpot": int(m.group(3)), "days": int(m.group(4))}

    def buy(self):
        """True when the entry was taken."""
        self.send("E\r\n")
        m = self.expect(r"Your entry is in the draw|You already hold an entry")
        self.status()
        return m.group(0).startswith("Your")

    def close(self):
        self.sock.close()


class Board:
    def __init__(self, program, output, name):
        self.program, self.output, self.name = program, output, name
        self.data = tempfile.mkdtemp(prefix="visitor-%s-" % name)
        self.process = None

    def cli(self, *args, stdin=None):
        return subprocess.run([self.program, "--data", self.data, *args], input=stdin,
                              check=True, capture_output=True, text=True).stdout

    def serve(self, *extra):
        toml_path = os.path.join(self.data, "board.toml")
        toml = open(toml_path).read().replace("user_ids = false", "user_ids = true")
        open(toml_path, "w").write(toml)
        self.port, self.web_port = free_port(), free_port()
        self.log_path = log_path = os.path.join(self.output, "board-%s.log" % self.name)
        log = open(log_path, "w")
        # The board's days by UTC: no summer time shifts a rehearsed day.
        self.process = subprocess.Popen(
            [self.program, "--data", self.data, "serve", "--port", str(self.port), "--no-ssh",
             "--web-port", str(self.web_port), *extra],
            stdout=log, stderr=log, env=dict(os.environ, TZ="UTC"))
        wait_until("the board to serve", lambda: "serving" in open(log_path).read())
        self.base = "http://127.0.0.1:%d" % self.web_port

    def cleanups_done(self):
        """The board dates of the daily cleanups committed so far, oldest first,
        from the journal's lines of their last audit entry."""
        return re.findall(r"daily cleanup: LM Event Finished!: .*\(board time (\S+)",
                          open(self.log_path).read())

    def figures(self):
        with urllib.request.urlopen(self.base + "/status.json", timeout=DEADLINE) as answer:
            return json.loads(answer.read())

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(DEADLINE)
        shutil.rmtree(self.data, ignore_errors=True)


def audit_draws(audit):
    """The draws as the trail words them, oldest first: the board date of the
    cleanup, the entries counted, the winner."""
    draws, entries = [], None
    for line in audit.splitlines():
        m = re.search(r"There are (\d+) people in this Raffle", line)
        if m:
            entries = int(m.group(1))
        m = re.search(r"LM was won!!  (\S+) won this Lumbola \(board time (\S+)", line)
        if m:
            draws.append({"date": m.group(2), "entries": entries, "winner": m.group(1)})
    return draws


def board_dates(audit, summary):
    """The board's dates of the trail's entries with this summary."""
    return re.findall(r"  %s  .*\(board time (\S+) " % re.escape(summary), audit)


def set_raffle_days(board, days):
    """The sysop sets the raffle's length and the days left in the Prize Editor."""
    sysop = Caller(board.port)
    sysop.log_on("Sysop", SYSOP_PASSWORD)
    sysop.send("1")
    sysop.expect(r"Choice: ")
    sysop.send("2\r\n")
    sysop.expect(r"P R I Z E   E D I T O R")
    field = "\x1b[F" + "\x7f" * 4 + str(days)
    # Raffle days is the 4th field, Days left the 5th; DONE follows the 26th.
    sysop.send("\t" * 3 + field + "\t" + field + "\t" * 22 + "\r")
    sysop.expect(r"Settings saved\.")
    sysop.send("\r\n")
    sysop.expect(r"Choice: ")
    sysop.send("X\r\n")
    sysop.close()


def note_win(board, caller, won_after):
    """The amount Lumbola shows as last won after the latest daily cleanup, by
    that cleanup's board date; skipped when another cleanup came meanwhile
    (the screen then waited for it)."""
    done = board.cleanups_done()
    won = caller.status()["won"]
    if done and board.cleanups_done() == done:
        won_after[done[-1]] = won


def page_figures(driver):
    """What the page shows of the raffle."""
    rows = [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
            for tr in driver.find_elements(By.CSS_SELECTOR, "#draws tbody tr")]
    days = driver.find_element(By.ID, "days-to-draw").text
    m = re.fullmatch(r"in (\d+) days?", days)
    return {
        "jackpot": int(driver.find_element(By.ID, "jackpot").text.split()[0]),
        "days": int(m.group(1)) if m else (0 if days == "at the next daily cleanup" else days),
        "draws": [{"date": r[0], "entries": int(r[1]), "amount": int(r[2].split()[0]),
                   "winner": r[4]} for r in rows],
    }


def chart_marks(driver, failures, chart, mark):
    """(date, value) of each mark in one chart, or None when it is missing."""
    boxes = driver.find_elements(By.CSS_SELECTOR, "figure.chart-box#" + chart)
    failures.check(boxes, "no <figure class=\"chart-box\" id=\"%s\"> on /status" % chart)
    if not boxes:
        return None
    return [(e.get_attribute("data-date"), int(e.get_attribute("data-value")))
            for e in boxes[0].find_elements(By.CSS_SELECTOR, "svg.chart " + mark)]


def read_together(board, caller, driver, won_after):
    """The module's screen, the page and the JSON at one moment: right after a
    daily cleanup, retried when a cleanup or midnight came between them. The
    win after each cleanup waited for is noted."""
    for _ in range(4):
        seen = len(board.cleanups_done())
        wait_until("the next daily cleanup", lambda: len(board.cleanups_done()) > seen)
        note_win(board, caller, won_after)
        first = board.figures()
        screen = caller.status()
        driver.get(board.base + "/status")
        page = page_figures(driver)
        last = board.figures()
        html = driver.page_source
        audit = board.cli("audit")
        today = board_dates(audit, "Daily cleanup")[-1]
        if first == last and first["next_cleanup_local"][:10] == next_date(today):
            return screen, page, last, html, audit, today
    raise AssertionError("no quiet moment between two daily cleanups to read the page")


def next_date(day):
    return (datetime.date.fromisoformat(day) + datetime.timedelta(days=1)).isoformat()


def calendar_days(first, last):
    d, out = datetime.date.fromisoformat(first), []
    while d.isoformat() <= last:
        out.append(d.isoformat())
        d += datetime.timedelta(days=1)
    return out


def check_charts(driver, failures, figures, expected_days):
    days = (figures["raffle"] or {}).get("days")
    failures.check(days is not None, "no \"days\" in /status.json's \"raffle\"")
    failures.check(days is None or [d["date"] for d in days] == expected_days,
                   "/status.json's days %s, the board ran the raffle on %s" %
                   (days and [d["date"] for d in days], expected_days))
    for chart, mark, key in (("chart-jackpot", ".point", "jackpot"),
                             ("chart-entries", ".bar", "entries_bought")):
        marks = chart_marks(driver, failures, chart, mark)
        if marks is None:
            continue
        failures.check(len(marks) == len(expected_days), "#%s has %d %s, the raffle ran %d days"
                       % (chart, len(marks), mark, len(expected_days)))
        if days is not None:
            failures.check(marks == [(d["date"], d[key]) for d in days],
                           "#%s %s %s, /status.json's days %s" % (chart, mark, marks, days))


def check_windows(driver, board, output, failures, name):
    """No horizontal scroll and the jackpot in view, at each window size."""
    for width, height in WINDOWS:
        driver.set_window_size(width, height)
        # The page's own area exactly that size, as on a phone and a desktop.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
        driver.get(board.base + "/status")
        fits = driver.execute_script(
            "return [document.documentElement.scrollWidth, window.innerWidth]")
        failures.check(fits[0] <= fits[1], "%dx%d: the page is %d px wide in a window of %d px"
                       % (width, height, fits[0], fits[1]))
        box = driver.execute_script(
            "var r = document.getElementById('jackpot').getBoundingClientRect();"
            "return [r.top, r.bottom, r.left, r.right, window.innerHeight, window.innerWidth]")
        failures.check(box[0] >= 0 and box[1] <= box[4] and box[2] >= 0 and box[3] <= box[5],
                       "%dx%d: the jackpot is not in view without scrolling: %s"
                       % (width, height, box))
        driver.save_screenshot(os.path.join(output, "%s-%d.png" % (name, width)))
        # And the whole page, charts and all, for the guides.
        size = driver.execute_cdp_cmd("Page.getLayoutMetrics", {})["cssContentSize"]
        shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
            "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": size["height"], "scale": 1}})
        with open(os.path.join(output, "%s-%d-page.png" % (name, width)), "wb") as f:
            f.write(base64.b64decode(shot["data"]))


def rehearsed_week(program, output, failures):
    board = Board(program, output, "week")
    callers, driver = [], None
    try:
        board.cli("init", "--sysop", "Sysop", "--password-stdin", stdin=SYSOP_PASSWORD + "\n")
        for name in CALLERS:
            board.cli("user", "add", name, "--password-stdin", "--credits", "100000",
                      stdin=name.lower() + "-pass-12\n")
        board.serve("--time-scale", TIME_SCALE)
        set_raffle_days(board, 2)
        wait_until("the raffle to count 2 days",
                   lambda: (board.figures()["raffle"] or {}).get("days_to_draw") == 2)
        for name in CALLERS:
            caller = Caller(board.port)
            caller.log_on(name, name.lower() + "-pass-12")
            caller.send("1")
            caller.expect(r"Command: ")
            callers.append(caller)
        by_name = dict(zip(CALLERS, callers))
        bought = 0
        won_after = {}  # a cleanup's board date: the amount Lumbola then shows as won
        for day, buyers in enumerate(PURCHASES):
            if day:
                # The next cleanup committed: its hour passing is not enough.
                seen = len(board.cleanups_done())
                wait_until("daily cleanup %d" % day, lambda: len(board.cleanups_done()) > seen)
                note_win(board, callers[0], won_after)
            bought += sum(by_name[name].buy() for name in buyers)
            note_win(board, callers[0], won_after)  # in case a cleanup came meanwhile

        driver = chromium()
        screen, page, figures, html, audit, today = read_together(board, callers[0], driver, won_after)
        raffle = figures["raffle"]
        failures.check(page["jackpot"] == screen["jackpot"] == raffle["jackpot"],
                       "jackpot: Lumbola shows %d, the page %d, /status.json %d"
                       % (screen["jackpot"], page["jackpot"], raffle["jackpot"]))
        failures.check(page["days"] == screen["days"] == raffle["days_to_draw"],
                       "days to the draw: Lumbola shows %s, the page %s, /status.json %s"
                       % (screen["days"], page["days"], raffle["days_to_draw"]))
        trail = audit_draws(audit)
        failures.check(len(trail) >= 2, "the week held %d draws, not at least 2" % len(trail))
        shown = [{k: d[k] for k in ("date", "entries", "winner")} for d in page["draws"]]
        failures.check(shown == trail[::-1][:20], "draws on the page %s, in the audit trail %s"
                       % (shown, trail[::-1]))
        won_after[today] = screen["won"]
        amounts = [d["amount"] for d in page["draws"]]
        told = [won_after.get(d["date"]) for d in trail[::-1][:20]]
        failures.check(amounts == told, "draw amounts on the page %s, Lumbola showed %s won"
                       " (after the cleanups of %s)" % (amounts, told, won_after))
        failures.check(screen["winner"] == trail[-1]["winner"],
                       "Lumbola shows %s as the last winner, the audit trail %s"
                       % (screen["winner"], trail[-1]["winner"]))
        json_draws = [{"date": d["date"], "entries": d["entries"], "amount": d["jackpot"],
                       "winner": d["winner"]} for d in raffle["draws"]]
        failures.check(json_draws == page["draws"], "/status.json's draws %s, the page's %s"
                       % (json_draws, page["draws"]))
        failures.check(raffle["last_win"] and raffle["last_win"]["amount"] == screen["won"],
                       "/status.json's last win %s, Lumbola shows %s" %
                       (raffle["last_win"], screen["won"]))

        first_day = board_dates(audit, "Server started")[0]
        expected_days = calendar_days(first_day, today)[-30:]
        failures.check(len(expected_days) >= 8, "the board ran only %s" % expected_days)
        check_charts(driver, failures, figures, expected_days)
        days = raffle.get("days") or []
        failures.check(not days or sum(d["entries_bought"] for d in days) == bought,
                       "/status.json's days bought %d entries, the callers %d"
                       % (sum(d["entries_bought"] for d in days), bought))
        check_windows(driver, board, output, failures, "status")
        open(os.path.join(output, "status-week.html"), "w").write(html)
    finally:
        for caller in callers:
            caller.close()
        if driver:
            driver.quit()
        board.stop()


# Each chart of a new board and a word its sentence must hold ("" any words).
NO_DATA = [("chart-jackpot", "history"), ("chart-entries", "history"), ("chart-calls", "")]


def new_board(program, output, failures):
    board = Board(program, output, "new")
    driver = None
    try:
        board.cli("init", "--sysop", "Sysop", "--password-stdin", stdin=SYSOP_PASSWORD + "\n")
        board.serve()
        wait_until("the module's figures", lambda: board.figures()["raffle"])
        driver = chromium()
        driver.get(board.base + "/status")
        words = driver.find_element(By.ID, "no-draws").text
        failures.check("no draw yet" in words, "a new board's page says %r of its draws" % words)
        failures.check(not driver.find_elements(By.ID, "draws"), "a new board shows a draws table")
        raffle = board.figures()["raffle"]
        failures.check(raffle["draws"] == [] and raffle["last_win"] is None,
                       "a new board's /status.json: %s" % raffle)
        # The module's start publishes the raffle's first day, which
        # /status.json carries; one day is no history yet, and each chart
        # says so in words instead of drawing.
        days = raffle.get("days", [])
        failures.check(len(days) == 1, "a new board's /status.json days: %s" % days)
        for chart, word in NO_DATA:
            boxes = driver.find_elements(By.ID, chart)
            failures.check(boxes, "no <figure id=\"%s\"> on a new board's /status" % chart)
            if not boxes:
                continue
            marks = [(e.get_attribute("data-date"), int(e.get_attribute("data-value")))
                     for e in boxes[0].find_elements(By.CSS_SELECTOR, "svg .point, svg .bar")]
            failures.check(not marks, "#%s draws marks with no data: %s" % (chart, marks))
            notes = boxes[0].find_elements(By.CSS_SELECTOR, "p.no-data")
            failures.check(notes and notes[0].text.strip() and word in notes[0].text,
                           "#%s does not say in words that it has no data yet" % chart)
        check_windows(driver, board, output, failures, "new")
    finally:
        if driver:
            driver.quit()
        board.stop()


def main():
    program, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    failures = Failures()
    new_board(program, output, failures)
    rehearsed_week(program, output, failures)
    if failures.found:
        print("visitor test: %d failed:\n  %s" % (len(failures.found),
                                                 "\n  ".join(failures.found)), file=sys.stderr)
        return 1
    print("visitor test: passed; screenshots in", output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
