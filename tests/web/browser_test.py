#!/usr/bin/env python3
"""The board in a real browser: headless Chromium opens the terminal page,
signs up, enters Lumbola and buys an entry, resizes the window, reads the
status page, and opens the sysop's Prize Editor in a window too small for it
and then large enough. Assertions read xterm.js's buffer and the status page's DOM.
Screenshots of both pages go to the output folder.

usage: browser_test.py BOARD_PROGRAM OUTPUT_FOLDER
"""
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


SCREEN = """
var t = window.boardTerminal, b = t._core.buffer, out = [];
for (var y = 0; y < t.rows; y++) out.push(b.translateBufferLineToString(b.ydisp + y, true));
return out.join('\\n');
"""


class Page:
    def __init__(self, driver):
        self.driver = driver

    def screen(self):
        return self.driver.execute_script(SCREEN)

    def wait_for(self, text, seconds=15):
        deadline = time.time() + seconds
        while time.time() < deadline:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.1)
        raise AssertionError("not on the screen: %r\n--- screen ---\n%s" % (text, self.screen()))

    def type(self, keys):
        box = self.driver.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea")
        box.send_keys(keys)


def chromium(*extra):
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1000,640",
              "--disable-dev-shm-usage") + extra:
        options.add_argument(a)
    # Chromium leaves folders of its own in TMPDIR: give it one of ours,
    # removed when the browser quits.
    tmp = tempfile.mkdtemp(prefix="lumbola-chromium-")
    service = Service(shutil.which("chromedriver"), env=dict(os.environ, TMPDIR=tmp))
    try:
        driver = webdriver.Chrome(service=service, options=options)
    except BaseException:
        shutil.rmtree(tmp, ignore_errors=True)
        raise
    quit_browser = driver.quit

    def quit_and_clean():
        try:
            quit_browser()
        finally:
            shutil.rmtree(tmp, ignore_errors=True)

    driver.quit = quit_and_clean
    return driver


def wait_serving(log_path):
    for _ in range(100):
        if "serving" in open(log_path).read():
            return
        time.sleep(0.1)
    raise AssertionError("the board did not start:\n" + open(log_path).read())


def tear_down(driver, board, data):
    if driver:
        driver.quit()
    if board:
        board.terminate()
        board.wait(10)
    shutil.rmtree(data, ignore_errors=True)


def https_check(program, output):
    """With a certificate and key the pages come over HTTPS and the terminal
    over WSS; plain HTTP on that port gets no page."""
    data = tempfile.mkdtemp(prefix="browser-tls-")
    board = driver = None
    try:
        subprocess.run([program, "--data", data, "init"], check=True, capture_output=True)
        cert, key = os.path.join(data, "cert.pem"), os.path.join(data, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        os.chmod(cert, 0o600)
        os.chmod(key, 0o600)
        path = os.path.join(data, "board.toml")
        toml = open(path).read()
        toml = re.sub(r'(?m)^certificate = ""$', 'certificate = "cert.pem"', toml)
        toml = re.sub(r'(?m)^key = ""$', 'key = "key.pem"', toml)
        open(path, "w").write(toml)
        web_port = free_port()
        log_path = os.path.join(output, "board-tls.log")
        log = open(log_path, "w")
        board = subprocess.Popen([program, "--data", data, "serve", "--port", str(free_port()),
                                  "--no-ssh", "--web-port", str(web_port)],
                                 stdout=log, stderr=log)
        wait_serving(log_path)
        tls = ssl.create_default_context(cafile=cert)
        https = http.client.HTTPSConnection("127.0.0.1", web_port, context=tls, timeout=10)
        https.request("GET", "/status.json")
        answer = https.getresponse()
        assert answer.status == 200, answer.status
        figures = json.loads(answer.read())
        assert figures["lines"] == 32 and figures["lines_in_use"] == 0, figures
        plain = http.client.HTTPConnection("127.0.0.1", web_port, timeout=10)
        try:
            plain.request("GET", "/status.json")
            got = plain.getresponse().status
        except (http.client.HTTPException, OSError):
            got = None
        assert got != 200, "a page over plain HTTP on the HTTPS port"
        driver = chromium("--ignore-certificate-errors")
        driver.get("https://127.0.0.1:%d/" % web_port)
        Page(driver).wait_for("User-ID:")
    finally:
        tear_down(driver, board, data)


def main():
    program, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    data = tempfile.mkdtemp(prefix="browser-board-")
    web_port = free_port()
    board = None
    driver = None
    try:
        subprocess.run([program, "--data", data, "init", "--sysop", "Sysop", "--password-stdin"],
                       input=b"sysop-pass-12\n", check=True, capture_output=True)
        toml = open(os.path.join(data, "board.toml")).read()
        toml = toml.replace('name = "The board"', 'name = "Browser Test Board"')
        toml = toml.replace("user_ids = false", "user_ids = true")
        open(os.path.join(data, "board.toml"), "w").write(toml)
        log = open(os.path.join(output, "board.log"), "w")
        board = subprocess.Popen([program, "--data", data, "serve", "--port", str(free_port()),
                                  "--no-ssh", "--web-port", str(web_port)],
                                 stdout=log, stderr=log)
        wait_serving(os.path.join(output, "board.log"))
        driver = chromium()
        base = "http://127.0.0.1:%d" % web_port
        driver.get(base + "/")
        assert driver.title == "Browser Test Board", driver.title
        page = Page(driver)
        page.wait_for("User-ID:")
        page.type("NEW\n")
        page.wait_for("Choose a User-ID:")
        page.type("Browsa\n")
        page.wait_for("Choose a password:")
        page.type("brow-ser-12\n")
        page.wait_for("Repeat the password:")
        page.type("brow-ser-12\n")
        screen = page.wait_for("Select:", 30)
        assert "UTF-8 terminal: on" in screen, screen
        page.type("1")
        page.wait_for("Command:")
        page.type("E\n")
        page.wait_for("Your entry is in the draw")
        page.type("\n")
        page.wait_for("Command:")
        driver.save_screenshot(os.path.join(output, "terminal.png"))
        # A smaller window: the page fits the terminal anew and tells the
        # board; the board's next screen uses it.
        cols_before = driver.execute_script("return window.boardTerminal.cols")
        driver.set_window_size(700, 500)
        deadline = time.time() + 10
        while time.time() < deadline and \
                driver.execute_script("return window.boardTerminal.cols") >= cols_before:
            time.sleep(0.1)
        cols_after = driver.execute_script("return window.boardTerminal.cols")
        assert cols_after < cols_before, (cols_before, cols_after)
        page.type("X\n")
        page.wait_for("Select:")
        # The status page, in a second tab while the caller is on line.
        driver.switch_to.new_window("tab")
        driver.set_window_size(1000, 640)
        driver.get(base + "/status")
        assert "Browser Test Board" in driver.title, driver.title
        assert driver.find_element(By.ID, "lines-in-use").text == "1"
        assert driver.find_element(By.ID, "callers").text.startswith("1")
        assert "Browsa" in driver.find_element(By.ID, "user-ids").text
        bars = driver.find_elements(By.CSS_SELECTOR, "svg.chart rect.bar")
        assert len(bars) >= 1, "no bar in the chart"
        assert re.match(r"\d{4}-\d\d-\d\d \d\d:\d\d$",
                        driver.find_element(By.ID, "next-cleanup").text)
        driver.save_screenshot(os.path.join(output, "status.png"))
        # Back in the terminal: logging off closes the call, and the page says so.
        driver.switch_to.window(driver.window_handles[0])
        page.type("X")
        deadline = time.time() + 10
        closed = driver.find_element(By.ID, "closed")
        while time.time() < deadline and not closed.is_displayed():
            time.sleep(0.1)
        assert closed.is_displayed(), "no notice of the closed connection"
        assert "closed" in driver.find_element(By.ID, "closed-text").text
        driver.find_element(By.ID, "again").click()
        page.wait_for("User-ID:")
        # The sysop's Prize Editor: a window too small for it gets the notice
        # instead of a garbled form, and enlarging it draws the form anew.
        page.type("Sysop\n")
        page.wait_for("Password:")
        page.type("sysop-pass-12\n")
        page.wait_for("Select:", 30)
        page.type("1")
        page.wait_for("Choice:")
        page.type("2\n")
        page.wait_for("P R I Z E   E D I T O R")
        driver.set_window_size(560, 400)
        screen = page.wait_for("Enlarge it")
        assert "P R I Z E" not in screen, screen
        driver.set_window_size(1000, 640)
        screen = page.wait_for("P R I Z E   E D I T O R")
        assert "Enlarge it" not in screen, screen
        https_check(program, output)
        print("browser test: passed; screenshots in", output)
        return 0
    finally:
        tear_down(driver, board, data)


if __name__ == "__main__":
    sys.exit(main())
