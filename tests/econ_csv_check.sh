#!/usr/bin/env bash
# With --csv two economic evaluations of one stand (K at a real rate, then
# K at a nominal rate) append their tables to the CSV files; an independent
# parser (Python's csv module) reads them back and every figure must match
# the tables shown on the screen.   econ_csv_check.sh BUILD_DIR SOURCE_DIR
set -u
bin=$1/vando src=$2
if ! command -v python3 >/dev/null; then
  echo "SKIPPED: python3 is missing (scripts/setup.sh installs it)"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keys=$src/tests/batch/econ_two_evaluations.keys
for d in plain csv; do
  mkdir "$work/$d"
  cp -r "$src"/tests/fixtures/base/. "$src"/tests/fixtures/econ/. "$work/$d/"
done
(cd "$work/plain" && "$bin" < "$keys" > screen 2>&1) || { echo "plain run failed"; exit 1; }
(cd "$work/csv" && "$bin" --csv < "$keys" > screen 2>&1) || { echo "--csv run failed"; exit 1; }
if ! cmp -s "$work/plain/screen" "$work/csv/screen"; then
  echo "FAILED: --csv changes the screen"; exit 1
fi
python3 - "$work/csv" "$src/tests" <<'PY'
import re, sys
sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, sys.argv[2])
from csv_readback import check, fail, near, read, screen_lines
d = sys.argv[1]
screen = screen_lines(f"{d}/screen")

# The screen's tables, one dictionary per evaluation.
evals, table = [], None
money = r"\$\s*(-?[0-9.]+)"
for line in screen:
    s = line.strip()
    if re.search(r"Type option letter .* to continue:\s+K$", s):  # an evaluation starts
        evals.append({"cash": {}, "profile": [], "perf": {}, "sens": {}, "risk": {}})
        table = None
        continue
    if not evals or s.startswith("Press"):
        continue
    e = evals[-1]
    if s == "ANNUAL CASH FLOW PATTERN":
        table = "cash"
    elif s.startswith("PROFILE OF NET PRESENT VALUE"):
        table = "profile"
    elif s == "INVESTMENT PERFORMANCE ANALYSIS":
        table = "perf"
    elif s == "SENSITIVITY ANALYSIS":
        table = "sens"
    elif s == "RISK ANALYSIS":
        table = "risk"
    elif table == "cash" and s.startswith("ITEM"):
        years = s.split()[1:]
    elif table == "cash" and line[4:16].strip() in (
            "TOT ANN COST", "TOT ANN RECP", "CUM TOT COST", "CUM TOT RECP", "ANN NET REV", "CUM NET REV"):
        for y, v in zip(years, line[16:].split()):
            e["cash"].setdefault(y, {})[line[4:16].strip()] = v
    elif table == "profile" and re.match(r"-?[0-9.]+%", s):
        e["profile"].append(re.findall(r"-?[0-9.]+(?=%)", s) + re.findall(money, s))
    elif table == "perf":
        m = re.match(r"(NET PRESENT VALUE|EQUIVALENT ANNUAL INCOME|SOIL EXPECTATION VALUE) \(\w+\)\s+" + money, s)
        if m: e["perf"][m.group(1)] = m.group(2)
        m = re.match(r"(BENEFIT/COST RATIO|YEARS TO PAY BACK AT DISCOUNT)\s+(-?[0-9.]+)", s)
        if m: e["perf"][m.group(1)] = m.group(2)
        m = re.match(r"(REAL|NOMINAL) INTERNAL RATE OF RETURN\s+(-?[0-9.]+)%", s)
        if m: e["perf"][m.group(1)] = m.group(2)
        if s.startswith("NO PAYBACK"): e["perf"]["YEARS TO PAY BACK AT DISCOUNT"] = ""
    elif table == "sens" and line.startswith("  ") and "$" in s:
        e["sens"][line[2:14].strip()] = re.findall(money, s)
    elif table == "risk" and line.startswith("     ") and s.endswith(tuple("0123456789")) and "%" in s:
        e["risk"][line[5:17].strip()] = [re.search(r"(-?[0-9.]+)%", s).group(1), re.search(money, s).group(1)]
check(len(evals) == 2, f"two evaluations on the screen, found {len(evals)}")

cash, prof, perf = read(f"{d}/CASHFLOW.CSV"), read(f"{d}/NPVPROFILE.CSV"), read(f"{d}/PERFORMANCE.CSV")
sens, risk = read(f"{d}/SENSITIVITY.CSV"), read(f"{d}/RISK.CSV")
# Both evaluations of stand T3 at 2000, cycle 0: first real 5 %, then
# nominal 9 % with 4 % inflation.
settings = [("REAL", "5", "0"), ("NOMINAL", "9", "4")]
def rows_of(rows, n):
    basis, rate, infl = settings[n]
    return [r for r in rows if (r["rate_basis"], r["discount_rate_pct"], r["inflation_pct"]) == (basis, rate, infl)]
for rows, name, each in ((cash, "cash flow", 11), (prof, "profile", 26), (perf, "performance", 1),
                         (sens, "sensitivity", 2), (risk, "risk", 2)):
    check(len(rows) == 2 * each, f"{name}: {2 * each} rows, found {len(rows)}")
    for r in rows:
        check((r["stand"], r["year"], r["cycle"], r["base_year"], r["length_years"]) == ("T3", "2000", "0", "1990", "11"),
              f"{name}: key {r['stand']} {r['year']} {r['cycle']}")

columns = [("cost_dollars", "TOT ANN COST"), ("revenue_dollars", "TOT ANN RECP"), ("net_dollars", "ANN NET REV"),
           ("cum_cost_dollars", "CUM TOT COST"), ("cum_revenue_dollars", "CUM TOT RECP"), ("cum_net_dollars", "CUM NET REV")]
for n, e in enumerate(evals[:2]):
    tag = settings[n][0]
    rows = rows_of(cash, n)
    check(len(rows) == len(e["cash"]) == 11, f"{tag}: a cash flow row per year shown")
    rate = float(settings[n][1]) / 100
    for r in rows:
        shown = e["cash"].get(r["cash_year"], {})
        for col, label in columns:
            check(label in shown and near(r[col], shown[label]), f"{tag} {r['cash_year']} {col}: {r[col]} vs {shown.get(label)}")
        check(int(r["cash_year"]) == 1990 + int(r["period"]), f"{tag}: period counts from the base year")
        for a, b in (("disc_cost_dollars", "cost_dollars"), ("disc_net_dollars", "net_dollars")):
            want = float(r[b]) / (1 + rate) ** int(r["period"])
            check(abs(float(r[a]) - want) < 1e-4 * max(1, abs(want)), f"{tag} {r['cash_year']} {a}")
    npv = sum(float(r["disc_net_dollars"]) for r in rows)

    rows = rows_of(prof, n)
    check(len(rows) == len(e["profile"]) == 26, f"{tag}: 26 profile rows")
    for r, shown in zip(rows, e["profile"]):
        check(near(r["at_real_rate_pct"], shown[0]) and near(r["npv_dollars"], shown[-1]),
              f"{tag} profile {r['at_real_rate_pct']}: {r['npv_dollars']} vs {shown}")
        if len(shown) == 3:
            check(near(r["at_nominal_rate_pct"], shown[1]), f"{tag} profile nominal {r['at_nominal_rate_pct']} vs {shown[1]}")

    rows, p = rows_of(perf, n), e["perf"]
    if len(rows) != 1:
        check(False, f"{tag}: one performance row"); continue
    r = rows[0]
    for col, label in (("npv_dollars", "NET PRESENT VALUE"), ("eai_dollars", "EQUIVALENT ANNUAL INCOME"),
                       ("sev_dollars", "SOIL EXPECTATION VALUE"), ("benefit_cost", "BENEFIT/COST RATIO"),
                       ("irr1_real_pct", "REAL")):
        check(label in p and near(r[col], p[label]), f"{tag} {col}: {r[col]} vs {p.get(label)}")
    check(r["payback_years"] == p.get("YEARS TO PAY BACK AT DISCOUNT"), f"{tag} payback {r['payback_years']!r}")
    check(abs(float(r["npv_dollars"]) - npv) < 1e-3, f"{tag}: the discounted net flows add up to the NPV")
    check(r["irr_count"] == "1" and all(r[f"irr{i}_{k}_pct"] == "" for i in range(2, 6) for k in ("real", "nominal")),
          f"{tag}: one rate of return, the other slots empty")
    if "NOMINAL" in p:
        check(near(r["irr1_nominal_pct"], p["NOMINAL"]), f"{tag} nominal IRR {r['irr1_nominal_pct']} vs {p['NOMINAL']}")
    else:  # no inflation: the nominal rate is the real one
        check(r["irr1_nominal_pct"] == r["irr1_real_pct"], f"{tag} nominal IRR of a real analysis")

    rows = rows_of(sens, n)
    check([r["item"] for r in rows] == list(e["sens"]) and [r["kind"] for r in rows] == ["COST", "REVENUE"],
          f"{tag}: sensitivity items in the screen's order")
    for r in rows:
        shown = e["sens"].get(r["item"], [])
        got = [r["npv_change_dollars"], r["eai_change_dollars"], r["sev_change_dollars"]]
        check(len(shown) == 3 and all(near(a, b) for a, b in zip(got, shown)), f"{tag} sensitivity {r['item']}: {got} vs {shown}")
    rows = rows_of(risk, n)
    check([r["item"] for r in rows] == list(e["risk"]), f"{tag}: risk items in the screen's order")
    for r in rows:
        shown = e["risk"].get(r["item"], [])
        got = [r["percent_change_pct"], r["dollar_change_dollars"]]
        check(len(shown) == 2 and all(near(a, b) for a, b in zip(got, shown)), f"{tag} risk {r['item']}: {got} vs {shown}")

for f in fail: print("FAILED:", f)
sys.exit(1 if fail else 0)
PY
