#!/usr/bin/env bash
# With --csv a two-cycle run writes its reports as CSV files; an independent
# parser (Python's csv module) reads them back and every figure must match
# the report shown on the screen.   csv_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$1/vando src=$2
if ! command -v python3 >/dev/null; then
  echo "SKIPPED: python3 is missing (scripts/setup.sh installs it)"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keys=$src/tests/batch/oakhick_2cycles.keys
mkdir "$work/plain" "$work/csv"
for d in plain csv; do cp "$src"/data/* "$work/$d/"; done
# A property name with a comma and quotes must come back whole.
sed -i '1s/^OZARK UPLANDS   /OZARK, "UPLANDS"/' "$work/plain/OAKHICK.DAT" "$work/csv/OAKHICK.DAT"
(cd "$work/plain" && "$bin" < "$keys" > screen 2>&1) || { echo "plain run failed"; exit 1; }
(cd "$work/csv" && "$bin" --csv < "$keys" > screen 2>&1) || { echo "--csv run failed"; exit 1; }
if ! cmp -s "$work/plain/screen" "$work/csv/screen"; then
  echo "FAILED: --csv changes the screen"; exit 1
fi
# A second run appends its rows under the one header.
(cd "$work/csv" && for f in CONDITIONS VOLUMES SUMMARY; do cp $f.CSV $f.first; done && "$bin" --csv < "$keys" > screen2 2>&1)
python3 - "$work/csv" "$src/tests" <<'PY'
import math, re, sys
sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, sys.argv[2])
from csv_readback import check, fail, near, read, screen_lines
d = sys.argv[1]
screen = screen_lines(f"{d}/screen")

def col(line, a, b):
    return line[a - 1:b].strip()

# Screen reports in order, each gathered over its screenfuls: title, year,
# cycle, group rows, stand row, volume rows and mean annual increment.
reports, mode, skip = [], None, 0
for line in screen:
    if skip:
        skip -= 1; continue
    m = re.match(r'REPORT FOR STAND "(.{8})"\.\s+YEAR=\s*(\d+)\.\s+(.{25})\.', line)
    if m:
        key = (m.group(2), m.group(3).strip())
        if not reports or (reports[-1]["year"], reports[-1]["title"]) != key:
            reports.append({"year": key[0], "title": key[1], "groups": {}, "vol": {}})
        mode = "cond"
    elif not reports or not line.strip() or line.startswith("Press"):
        continue
    elif line.startswith("AGE=") and "CYCLE=" in line:
        reports[-1]["cycle"] = str(int(re.search(r"CYCLE=\s*(\d+)", line).group(1)))
        skip = 4  # the rest of the heading block
    elif line.startswith("SPECIES GR.    CUFT"):
        mode, skip = "vol", 1
    elif line.startswith("-" * 79):
        mode = {"cond": "condtot", "vol": "voltot"}.get(mode)
    elif mode in ("cond", "vol") and line[:12].strip():  # not a repeated heading
        reports[-1]["groups" if mode == "cond" else "vol"][line[:12].strip()] = line
    elif mode == "condtot" and line.startswith("STAND TOTALS"):
        reports[-1]["stand"], mode = line, None
    elif mode == "voltot" and line.startswith("STAND TOTALS"):
        reports[-1]["vol"]["STAND TOTALS"], mode = line, None
    elif "MEAN ANNUAL INCREMENT" in line:
        reports[-1]["mai"] = re.search(r"=\s*([-0-9.]+)", line).group(1)
check(len(reports) == 3, f"three reports on the screen, found {len(reports)}")

cond = read(f"{d}/CONDITIONS.first")
vols = read(f"{d}/VOLUMES.first")
summ = read(f"{d}/SUMMARY.first")
fields = [("live_tpa", 13, 22, 0), ("live_ba_sqft", 23, 30, 1), ("mean_dbh_in", 31, 36, 1),
          ("cai_in_per_year", 37, 42, 2), ("cut_tpa", 43, 51, 0), ("cut_ba_sqft", 52, 57, 1),
          ("mort_tpa", 58, 65, 0), ("mort_ba_sqft", 66, 71, 1)]
vfields = [("saw_cuft", 13, 19, 0), ("saw_bdft", 20, 28, 0), ("pulp_cuft", 29, 39, 0),
           ("pulp_cords", 40, 48, 1), ("merch_cuft", 49, 59, 0), ("residue_cuft", 60, 70, 0),
           ("residue_tons", 71, 79, 1)]
for rep in reports:
    key = lambda r: (r["year"], r["cycle"], r["report"]) == (rep["year"], rep["cycle"], rep["title"])
    rows = [r for r in cond if key(r)]
    check(len(rows) == len(rep["groups"]) + 1, f"{rep['year']}: one row per listed group and the stand")
    for r in rows:
        check(r["property"] == 'OZARK, "UPLANDS"' and r["stand"] == "OAKHICK", "property and stand")
        line = rep["stand"] if r["group_name"] == "STAND TOTALS" else rep["groups"].get(r["group_name"])
        if line is None:
            check(False, f"group {r['group_name']} not on the screen"); continue
        for name, a, b, dec in fields:
            check(near(r[name], col(line, a, b), dec), f"{rep['year']} {r['group_name']} {name}: {r[name]} vs {col(line, a, b)}")
        if r["site_index"]:
            check(near(r["site_index"], col(line, 72, 79), 1), f"{r['group_name']} site index")
        if float(r["live_tpa"]) > 0:
            q = math.sqrt(float(r["live_ba_sqft"]) / (float(r["live_tpa"]) * 0.005454))
            check(abs(q - float(r["qmd_in"])) < 1e-3 * q, f"{r['group_name']} quadratic mean diameter")
            check(float(r["qmd_in"]) >= float(r["mean_dbh_in"]) - 1e-4, "QMD is at least the mean DBH")
    vrows = [r for r in vols if key(r)]
    check(len(vrows) == len(rep["vol"]), f"{rep['year']}: one volume row per group and the stand")
    for r in vrows:
        line = rep["vol"].get(r["group_name"])
        if line is None:
            check(False, f"volume group {r['group_name']} not on the screen"); continue
        for name, a, b, dec in vfields:
            check(near(r[name], col(line, a, b), dec), f"{rep['year']} {r['group_name']} {name}: {r[name]} vs {col(line, a, b)}")
        check(r["bdft_rule"] == "INT. 1/4", "board-foot rule")
        if r["group_name"] == "STAND TOTALS":
            check(near(r["mai_cuft_per_year"], rep["mai"], 1), "mean annual increment")

# The summary table: rows after its heading rule, in order.
start = max(i for i, l in enumerate(screen) if l.startswith("YEAR  AGE  STATUS")) + 2
shown = [l for l in screen[start:] if re.match(r"\d{4}", l)]
check(len(summ) == len(shown) == 3, f"three summary rows, found {len(summ)} and {len(shown)}")
sfields = [("year", 1, 4, 0), ("age", 5, 9, 0), ("live_tpa", 18, 22, 0), ("died_tpa", 23, 27, 0),
           ("ba_sqft", 28, 32, 0), ("mean_dbh_in", 33, 38, 1), ("saw_cuft", 39, 44, 0),
           ("saw_bdft", 45, 52, 0), ("pulp_cuft", 53, 58, 0), ("pulp_cords", 59, 64, 0),
           ("residue_cuft", 65, 70, 0), ("residue_tons", 71, 76, 0)]
for n, (r, line) in enumerate(zip(summ, shown)):
    check(r["status"] == col(line, 12, 17) and r["cycle"] == str(n), f"summary row {n} status and cycle")
    for name, a, b, dec in sfields:
        check(near(r[name], col(line, a, b), dec), f"summary {n} {name}: {r[name]} vs {col(line, a, b)}")

# Stocking columns: on the stand totals and summary rows only, and the
# percent and B-line figured again here from the oak guide's table (the
# ray of the QMD crossing the lines straight between the points).
OAK_A = [(1508, 74), (917, 80), (645, 88), (484, 95), (382, 102), (307, 107), (254, 112),
         (213, 116), (157, 123), (118, 126)]
OAK_B = [(815, 40), (527, 46), (367, 50), (280, 55), (221, 59), (178, 62), (147, 65),
         (125, 68), (92, 72), (68, 73)]
def on_ray(line, qmd):
    s = 0.005454 * qmd * qmd
    j = 0
    while j < len(line) - 2 and s > line[j + 1][1] / line[j + 1][0]:
        j += 1
    (t1, b1), (t2, b2) = line[j], line[j + 1]
    t = (b1 - s * t1) / (s * (t2 - t1) - (b2 - b1))
    return t1 + t * (t2 - t1), b1 + t * (b2 - b1)
stock_cols = ["guide", "stocking_pct", "b_line_ba_sqft", "b_line_tpa", "sdi"]
for r in cond:
    if r["group_name"] != "STAND TOTALS":
        check(all(r[c] == "" for c in stock_cols), f"{r['group_name']}: no stocking figures")
for r in [r for r in cond if r["group_name"] == "STAND TOTALS"] + [r for r in summ if r["status"] != "CUT"]:
    ba = float(r.get("live_ba_sqft") or r.get("ba_sqft"))
    qmd = float(r["qmd_in"])
    check(r["guide"] == "OAK", f"guide {r['guide']}")
    a, b = on_ray(OAK_A, qmd), on_ray(OAK_B, qmd)
    check(abs(float(r["stocking_pct"]) - 100 * ba / a[1]) < 0.01, f"percent stocking {r['stocking_pct']} vs {100 * ba / a[1]}")
    check(abs(float(r["b_line_ba_sqft"]) - b[1]) < 0.01, f"B-line basal area {r['b_line_ba_sqft']} vs {b[1]}")
    check(abs(float(r["b_line_tpa"]) - b[0]) < 0.05, f"B-line trees {r['b_line_tpa']} vs {b[0]}")
    check(float(r["sdi"]) > 0, "stand density index")

# The second run appended: one header, every row twice.
again = read(f"{d}/CONDITIONS.CSV")
first = cond
check(len(again) == 2 * len(first), "second run appends its rows")
check(open(f"{d}/CONDITIONS.CSV").read().count("property,") == 1, "one header row")

for f in fail: print("FAILED:", f)
sys.exit(1 if fail else 0)
PY
