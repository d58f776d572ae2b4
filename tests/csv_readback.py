# Shared by the CSV checks: the screen of a run without its escape
# sequences, the CSV files read back with Python's csv module, and figures
# compared within the rounding of the screen. Failures collect in `fail`.
import csv
import re

fail = []


def check(ok, what):
    if not ok:
        fail.append(what)


def screen_lines(path):
    text = open(path, encoding="utf-8").read()
    return re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", text).split("\n")


def read(path):
    with open(path, newline="", encoding="ascii") as f:
        raw = f.read()
    check("\r\n" in raw and "\n" not in raw.replace("\r\n", ""), f"{path}: lines end CRLF")
    check(raw.count("property,stand,") == 1, f"{path}: one header row")
    return list(csv.DictReader(raw.splitlines(True)))


def near(value, shown, decimals=2):
    # The screen rounds to its decimals, the file to six significant digits.
    # An empty field is no figure.
    return value != "" and abs(float(value) - float(shown)) <= 0.5 * 10 ** -decimals + 5e-6 * abs(float(shown))
