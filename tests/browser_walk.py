#!/usr/bin/python3
"""What a person does with `vando serve`, in a real browser (headless
Chromium through Selenium): open the printed address, see the sample
stands with the program's own figures, upload a small cruise and write its
tree lists, write a plan in the form, run it, wait for its end, open a
stand's results and find the database's figures and the charts as SVG with
text. A screenshot of each page is taken and checked not blank.

  browser_walk.py VANDO SOURCE_DIR WORK_DIR
Exit 0 when every check holds, 1 otherwise, 77 when the browser is missing.
"""
import os
import re
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("SKIP: python3-selenium is missing (scripts/setup.sh installs it)")
    sys.exit(77)

VANDO, SOURCE, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": " + str(detail)))
    if not ok:
        failures.append(what)


def png_colours(path):
    """The number of distinct colours of a PNG (8-bit RGB or RGBA), read
    with the standard library alone."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        n, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
        elif tag == b"IDAT":
            chunks += body
        pos += 12 + n
    bpp = {2: 3, 6: 4}[kind]
    raw, stride, prev, seen = zlib.decompress(chunks), width * bpp, bytearray(width * bpp), set()
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if y % 4 == 0:
            for x in range(0, width, 4):
                seen.add(bytes(line[x * bpp:x * bpp + 3]))
        prev = line
    return len(seen)


def shot(driver, name):
    path = os.path.join(WORK, name + ".png")
    driver.save_screenshot(path)
    colours = png_colours(path)
    check(f"screenshot {name} is not blank ({colours} colours)", colours > 8, colours)
    return path


def wait(driver, condition, what, seconds=30):
    try:
        return WebDriverWait(driver, seconds, poll_frequency=0.1,
                             ignored_exceptions=[StaleElementReferenceException]).until(condition)
    except Exception as e:  # a time-out or a page error: say what was awaited
        check(what, False, type(e).__name__)
        raise SystemExit(finish(driver))


def ready(page):
    return lambda d: d.find_element(By.ID, "main").get_attribute("data-ready") == page


def finish(driver):
    try:
        driver.quit()
    finally:
        server.terminate()
        server.wait(10)
    print(f"{len(failures)} failed" if failures else "every check holds")
    return 1 if failures else 0


# The folder: the shipped samples, and the program's own figures of them
# from a plan of no cycles run by `vando run`.
folder = os.path.join(WORK, "folder")
os.makedirs(folder)
subprocess.run([VANDO, "--init"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
with open(os.path.join(WORK, "figures.toml"), "w") as f:
    samples = ", ".join(f'"{folder}/{n}.DAT"' for n in ("OAKHICK", "SLPINE", "MIXEDHW"))
    f.write(f'stands = [{samples}]\nspecies_table = "{folder}/ROVOZED.DAT"\n[options]\nC = 0\n')
subprocess.run([VANDO, "run", os.path.join(WORK, "figures.toml"), "--database", os.path.join(WORK, "figures.sqlite")],
               check=True, stdout=subprocess.DEVNULL)
program = {r[0]: r[1:] for r in sqlite3.connect(os.path.join(WORK, "figures.sqlite")).execute(
    "SELECT stand_key, live_tpa, ba_sqft, qmd_in, stocking_pct, sdi FROM summary WHERE status = 'BEFORE'")}

# A stand whose names are markup, and a file whose name is: the page shows
# them as text.
oak = open(os.path.join(folder, "OAKHICK.DAT"), encoding="latin-1").read()
with open(os.path.join(folder, "XSS.DAT"), "w", encoding="latin-1") as f:
    f.write("<script>alert(1)<script>" + oak[24:])
MARKUP_FILE = "<img src=x onerror=alert(2)>.DAT"
with open(os.path.join(folder, MARKUP_FILE), "w", encoding="latin-1") as f:
    f.write(oak)

server = subprocess.Popen([VANDO, "serve", folder, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True)
line = server.stdout.readline()
m = re.search(r"(http://127\.0\.0\.1:\d+/\?token=[0-9a-f]+)", line)
check("vando serve prints the address to open", m is not None, line)
if not m:
    server.terminate()
    sys.exit(1)
address = m.group(1)

options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for a in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
          "--disable-component-update", "--disable-sync", "--window-size=1600,1100",
          "--user-data-dir=" + tempfile.mkdtemp(dir=WORK)]:
    options.add_argument(a)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
driver.set_page_load_timeout(30)

# 1. The address with its token: the stands of the folder.
driver.get(address)
wait(driver, ready("stands"), "the stands page opens")
check("the token is gone from the address", "token" not in driver.current_url, driver.current_url)
rows = {}
for tr in driver.find_elements(By.CSS_SELECTOR, "#stands tbody tr"):
    cells = [td.text for td in tr.find_elements(By.TAG_NAME, "td")]
    rows[cells[0]] = cells
for key, (tpa, ba, qmd, pct, sdi) in program.items():
    got = rows.get(key)
    check(f"stand {key} is listed", got is not None, sorted(rows))
    if got:
        want = [f"{tpa:.1f}", f"{ba:.1f}", f"{qmd:.1f}", f"{pct:.0f}", f"{sdi:.0f}"]
        check(f"stand {key}: the program's figures", [got[6], got[7], got[8], got[9], got[11]] == want, (got, want))
xss = rows.get("XSS.DAT", [])
check("a stand named <script> shows as text", xss[1:3] == ["<script>", "<script>alert(1)"], xss)
check("a file named <img ...> shows as text", MARKUP_FILE in rows, sorted(rows))
check("and runs no script", not driver.execute_script("return document.querySelectorAll('main script, main img').length"))
try:
    driver.switch_to.alert
    check("no alert opened", False)
except Exception:
    pass
shot(driver, "stands")

# 2. A cruise uploaded, checked (its message beside its line), written.
driver.get(address.split("?")[0] + "#/import")
wait(driver, lambda d: d.find_elements(By.ID, "import-trees"), "the import page opens")
cruise = os.path.join(SOURCE, "tests", "fixtures", "serve")
driver.find_element(By.ID, "import-trees").send_keys(os.path.join(cruise, "TREES.CSV"))
driver.find_element(By.ID, "import-stands").send_keys(os.path.join(cruise, "STANDS.CSV"))
driver.find_element(By.ID, "import-check").click()
wait(driver, lambda d: d.find_elements(By.ID, "import-summary"), "the import's check answers")
bad = driver.find_elements(By.CSS_SELECTOR, "table.lines tr.bad")
check("the refused line is marked with the import's message",
      len(bad) == 1 and bad[0].find_elements(By.TAG_NAME, "td")[0].text == "11"
      and 'column dbh: "abc" is not a number' in bad[0].text, [b.text for b in bad])
driver.find_element(By.ID, "import-write").click()
wait(driver, lambda d: os.path.exists(os.path.join(folder, "NORTH_40.DAT")), "NORTH_40.DAT is written", 10)
wait(driver, lambda d: [td.text for td in d.find_elements(By.CSS_SELECTOR, "#import-stands-table tbody tr td:nth-child(7)")]
     == ["NORTH_40.DAT", "PINE_7.DAT"], "the page names the files written")
check("PINE_7.DAT is written, the refused stand is not",
      os.path.exists(os.path.join(folder, "PINE_7.DAT")) and not os.path.exists(os.path.join(folder, "WET_3.DAT")))
shot(driver, "import")

# 3. A plan written in the form, checked by the plan reader, saved.
driver.get(address.split("?")[0] + "#/plan?name=walk.toml")
wait(driver, ready("plan"), "the plan page opens")


def type_into(element_id, text):
    e = driver.find_element(By.ID, element_id)
    e.clear()
    e.send_keys(text)


type_into("plan-stands", "NORTH_40.DAT, OAKHICK.DAT")
type_into("plan-option-C", "2")
driver.find_element(By.ID, "plan-add-step").click()
type_into("plan-step-0-if", "stocking > 100")
type_into("plan-output-database", "walk.sqlite")
wait(driver, lambda d: 'database = "walk.sqlite"' in d.find_element(By.ID, "plan-text").get_property("value")
     and "The plan reads: 2 stands, 1 management steps" in d.find_element(By.ID, "plan-check").text,
     "the form writes the TOML and the plan reader takes it")
text = driver.find_element(By.ID, "plan-text").get_property("value")
check("the TOML holds the step and its condition", '[[management]]' in text and 'stocking = "B-line"' in text
      and 'when = "stocking > 100"' in text, text)
# The text edited: the form follows.
area = driver.find_element(By.ID, "plan-text")
area.send_keys("\n[economics]\ndiscount_rate = 4\n")
wait(driver, lambda d: d.find_element(By.ID, "plan-econ-discount_rate").get_property("value") == "4",
     "the form follows the TOML text")
shot(driver, "plan")
driver.find_element(By.ID, "plan-save").click()
wait(driver, lambda d: d.find_elements(By.ID, "plan-saved"), "the plan is saved")
check("walk.toml is in the folder", os.path.exists(os.path.join(folder, "walk.toml")))

# 4. The run, its progress to the end.
driver.get(address.split("?")[0] + "#/runs?plan=walk.toml")
wait(driver, ready("runs"), "the runs page opens")
driver.find_element(By.CSS_SELECTOR, ".run-start").click()
wait(driver, lambda d: d.find_element(By.CSS_SELECTOR, ".run .state").get_attribute("data-state") == "ended",
     "the run ends", 60)
wait(driver, lambda d: "2 of 2 stands done, 0 failed" in d.find_element(By.CSS_SELECTOR, ".run").text,
     "the run counts its stands")
shot(driver, "runs")

# 5. A stand's results: the database's figures and the charts as SVG with text.
driver.find_element(By.CSS_SELECTOR, ".run-results").click()
wait(driver, ready("results"), "the results page opens")
wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#year-table table"), "the year's table shows")
shot(driver, "results")
driver.find_element(By.LINK_TEXT, "OAKHICK.DAT").click()
wait(driver, ready("result"), "the stand's results open")
db = sqlite3.connect(os.path.join(folder, "walk.sqlite"))
want = [[str(r[0]), r[1], f"{r[2]:.1f}", f"{r[3]:.1f}", f"{r[4]:.1f}"] for r in db.execute(
    "SELECT year, status, live_tpa, ba_sqft, qmd_in FROM summary WHERE stand_key = 'OAKHICK.DAT' ORDER BY rowid")]
got = [[td.text for td in tr.find_elements(By.TAG_NAME, "td")] for tr in
       driver.find_elements(By.CSS_SELECTOR, "#yield-table tbody tr")]
got = [[r[0], r[2], r[3], r[4], r[5]] for r in got]
check("the yield table is the database's", got == want and len(want) == 5, (got, want))
svgs = driver.find_elements(By.CSS_SELECTOR, "#result-charts svg")
check("three charts as SVG", len(svgs) == 3, len(svgs))
titles = [t.text for t in driver.find_elements(By.CSS_SELECTOR, "#result-charts svg text.title")]
check("the charts' text is text", any("stand OAKHICK: upland oak stocking guide" in t for t in titles), titles)
shot(driver, "result")
sys.exit(finish(driver))
