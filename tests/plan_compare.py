# Every figure of a plan's database against the CSV files of the same
# projection typed as a dialogue: equal, field by field.  DB CSV_FOLDER
import csv, sqlite3, sys, math
db = sqlite3.connect(sys.argv[1]); d = sys.argv[2]
bad = 0; n = 0
for t in ['conditions','volumes','summary','cashflow','npvprofile','performance','sensitivity','risk']:
    try: rows = list(csv.reader(open(f'{d}/{t.upper()}.CSV', newline='')))
    except FileNotFoundError: rows = []
    # A plan's CSV copy starts each row with the stand key, as the table does.
    keyed = bool(rows) and rows[0][:1] == ['stand_key']
    if keyed: rows = [r[1:] for r in rows]
    head, body = (rows[0], rows[1:]) if rows else ([], [])
    got = db.execute(f'SELECT * FROM {t} ORDER BY rowid').fetchall()
    if len(got) != len(body): print(t, 'rows', len(got), 'vs', len(body)); bad += 1; continue
    # zip stops at the shorter: a column missing on either side must fail here.
    cols = [c[1] for c in db.execute(f'PRAGMA table_info({t})')][2:]
    if body and cols != head: print(t, 'columns', cols, 'vs', head); bad += 1; continue
    short = [i for i, c in enumerate(body) if len(c) != len(head)]
    if short: print(t, 'CSV row', short[0] + 2, 'has', len(body[short[0]]), 'fields, not', len(head)); bad += 1; continue
    for g, c in zip(got, body):
        for v, s in zip(g[2:], c):
            n += 1
            if s == '': ok = v is None
            elif isinstance(v, (int, float)): ok = math.isclose(float(s), v, rel_tol=0, abs_tol=0)
            else: ok = v == s
            if not ok: bad += 1; print(t, repr(s), repr(v)) if bad < 10 else None
print(n, 'fields', bad, 'differ'); sys.exit(1 if bad or n == 0 else 0)
