// The page of `vando serve`: a client of the JSON API under /api/, as a
// script would be. Every text from the server reaches the page as a text
// node (el() below), never as markup; the charts' SVG is the server's own
// drawing, parsed as SVG.
"use strict";

const TOKEN = document.querySelector('meta[name="vando-token"]').content;
const main = document.getElementById("main");

// An element with attributes and children; strings become text nodes.
function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else if (v !== null && v !== undefined && v !== false) e.setAttribute(k, v === true ? "" : String(v));
  }
  for (const c of children.flat()) {
    if (c === null || c === undefined || c === false) continue;
    e.appendChild(typeof c === "string" || typeof c === "number" ? document.createTextNode(String(c)) : c);
  }
  return e;
}

function q(params) {
  return Object.entries(params)
    .filter(([, v]) => v !== undefined && v !== null && v !== "")
    .map(([k, v]) => encodeURIComponent(k) + "=" + encodeURIComponent(v)).join("&");
}

// Every call carries the token in its header: the server takes changes only so.
async function api(path, params, options) {
  const opts = Object.assign({ method: "GET" }, options || {});
  opts.headers = Object.assign({ "X-Vando-Token": TOKEN }, opts.headers || {});
  const url = "/api/" + path + (params ? "?" + q(params) : "");
  const r = await fetch(url, opts);
  const type = r.headers.get("Content-Type") || "";
  const body = type.startsWith("application/json") ? await r.json() : await r.text();
  if (!r.ok) throw new Error(body && body.error ? body.error : String(body));
  return body;
}

function href(path, params) { return "#/" + path + (params ? "?" + q(params) : ""); }
function download(path, params) { return "/api/" + path + "?" + q(params); }

function fmt(v, digits) {
  if (v === null || v === undefined) return "";
  if (typeof v !== "number") return String(v);
  return digits === undefined ? String(v) : v.toFixed(digits);
}

function fail(where, e) {
  where.replaceChildren(el("p", { class: "error" }, String(e.message || e)));
}

// A table of rows with sortable columns; `columns`: [{key, title, digits, text, link}].
function table(columns, rows, opts) {
  opts = opts || {};
  let sortKey = null, asc = true;
  const tbody = el("tbody");
  const fill = () => {
    const shown = rows.slice();
    if (sortKey !== null) {
      shown.sort((a, b) => {
        const x = a[sortKey], y = b[sortKey];
        const c = typeof x === "number" && typeof y === "number" ? x - y : String(x ?? "").localeCompare(String(y ?? ""));
        return asc ? c : -c;
      });
    }
    tbody.replaceChildren(...shown.map((r) => el("tr", { class: opts.rowClass ? opts.rowClass(r) : null },
      columns.map((c) => {
        const v = fmt(r[c.key], c.digits);
        return el("td", { class: c.text ? "text" : null }, c.link ? el("a", { href: c.link(r) }, v) : v);
      }))));
  };
  const head = el("tr", {}, columns.map((c) => el("th", {
    class: (c.text ? "text " : "") + "sortable",
    onclick: () => { asc = sortKey === c.key ? !asc : true; sortKey = c.key; fill(); },
  }, c.title)));
  fill();
  return el("table", { id: opts.id || null }, el("thead", {}, head), tbody);
}

// Query rows ({columns, rows}) as objects.
function objects(r) {
  return r.rows.map((row) => Object.fromEntries(r.columns.map((c, i) => [c, row[i]])));
}

// A chart of the server's, drawn inline so its text is text.
async function chart(url, title) {
  const box = el("div", { class: "chart" }, el("div", {}, title, " ",
    el("a", { href: url + "&format=svg", download: "" }, "SVG"), " ",
    el("a", { href: url + "&format=png", download: "" }, "PNG")));
  try {
    const r = await fetch(url + "&format=svg", { headers: { "X-Vando-Token": TOKEN } });
    if (!r.ok) throw new Error(await r.text());
    const doc = new DOMParser().parseFromString(await r.text(), "image/svg+xml");
    const svg = doc.documentElement;
    if (svg.nodeName !== "svg") throw new Error("not a chart");
    box.appendChild(document.importNode(svg, true));
  } catch (e) {
    box.appendChild(el("p", { class: "error" }, String(e.message || e)));
  }
  return box;
}

// ---- Stands ---------------------------------------------------------------

const standColumns = [
  { key: "file", title: "Key", text: true, link: (r) => href("stand", { file: r.file }) },
  { key: "stand", title: "Name", text: true },
  { key: "property", title: "Property", text: true },
  { key: "year", title: "Year" }, { key: "age", title: "Age" }, { key: "records", title: "Records" },
  { key: "tpa", title: "Trees/acre", digits: 1 }, { key: "ba_sqft", title: "Basal area", digits: 1 },
  { key: "qmd_in", title: "QMD", digits: 1 }, { key: "stocking_pct", title: "Stocking %", digits: 0 },
  { key: "guide", title: "Guide", text: true }, { key: "sdi", title: "SDI", digits: 0 },
  { key: "error", title: "Error", text: true },
];

async function showStands() {
  const r = await api("stands");
  const holder = el("div");
  const search = el("input", { type: "text", id: "stand-search", placeholder: "search key, name, property" });
  const draw = () => {
    const s = search.value.toLowerCase();
    const rows = r.stands.filter((x) => !s || [x.file, x.stand, x.property].some((v) => String(v || "").toLowerCase().includes(s)));
    holder.replaceChildren(table(standColumns, rows, { id: "stands" }));
  };
  search.addEventListener("input", draw);
  main.replaceChildren(el("h1", {}, "Stands"), el("p", {}, r.stands.length + " tree lists in the folder. ", search), holder);
  draw();
}

async function showStand(p) {
  const s = await api("stand", { file: p.file });
  const fig = (k, d) => fmt(s[k], d);
  main.replaceChildren(
    el("h1", {}, s.file, ": ", s.stand, s.property ? " (" + s.property + ")" : ""),
    el("p", { id: "stand-figures" }, `Year ${s.year}, age ${s.age}, ${s.records} records: ${fig("tpa", 1)} trees and ${fig("ba_sqft", 1)} sq ft per acre, QMD ${fig("qmd_in", 1)} in, stocking ${fig("stocking_pct", 0)} % (${s.guide || "no guide"}), SDI ${fig("sdi", 0)}.`),
    el("div", { class: "charts", id: "stand-charts" }),
    el("div", { class: "two" },
      el("div", {}, el("h2", {}, "Stand table by species"),
        table([{ key: "species", title: "Species", text: true }, { key: "tpa", title: "Trees/acre", digits: 1 },
          { key: "ba_sqft", title: "Basal area", digits: 1 }, { key: "qmd_in", title: "QMD", digits: 1 }], s.by_species),
        el("h2", {}, "By two-inch class"),
        table([{ key: "class_in", title: "DBH class" }, { key: "tpa", title: "Trees/acre", digits: 1 },
          { key: "ba_sqft", title: "Basal area", digits: 1 }], s.by_class)),
      el("div", {}, el("h2", {}, "Tree list"),
        table([{ key: "seq", title: "Seq" }, { key: "keld", title: "KELD" }, { key: "species", title: "Species", text: true },
          { key: "dbh_in", title: "DBH" }, { key: "crown_ratio", title: "Crown" }, { key: "tpa", title: "Trees/acre" },
          { key: "ba_sqft", title: "BA", digits: 2 }, { key: "status", title: "Status" }, { key: "class", title: "Class" }], s.trees))));
  const charts = document.getElementById("stand-charts");
  for (const kind of ["stocking", "density"])
    charts.appendChild(await chart("/api/stand/chart?" + q({ file: p.file, kind }), kind + " chart"));
}

// ---- Import ---------------------------------------------------------------

async function showImport() {
  const trees = el("input", { type: "file", id: "import-trees", accept: ".csv,text/csv" });
  const stands = el("input", { type: "file", id: "import-stands", accept: ".csv,text/csv" });
  const figures = ["year", "age", "site-group", "site-index", "baf", "plot-acres"].map((n) =>
    el("label", {}, " " + n + " ", el("input", { type: "text", class: "small", name: n, id: "import-" + n })));
  const out = el("input", { type: "text", id: "import-out", value: "." });
  const force = el("input", { type: "checkbox", id: "import-force" });
  const result = el("div", { id: "import-result" });
  const send = async (write) => {
    const form = new FormData();
    if (!trees.files[0]) { result.replaceChildren(el("p", { class: "error" }, "Choose the TREES.CSV file first.")); return; }
    const treesText = await trees.files[0].text();
    const standsText = stands.files[0] ? await stands.files[0].text() : "";
    form.append("trees", treesText);
    form.append("trees_name", trees.files[0].name);
    if (stands.files[0]) { form.append("stands", standsText); form.append("stands_name", stands.files[0].name); }
    for (const f of figures) { const i = f.querySelector("input"); if (i.value) form.append(i.name, i.value); }
    form.append("out", out.value);
    if (force.checked) form.append("force", "1");
    form.append("write", write ? "1" : "0");
    try {
      const r = await api("import", null, { method: "POST", body: form });
      showImportResult(result, r, [[trees.files[0].name, treesText], [stands.files[0] ? stands.files[0].name : "STANDS.CSV", standsText]], write);
    } catch (e) { fail(result, e); }
  };
  main.replaceChildren(el("h1", {}, "Import a cruise"),
    el("p", {}, "TREES.CSV ", trees, " STANDS.CSV (optional) ", stands),
    el("p", {}, "Figures of stands that STANDS.CSV does not give:", figures),
    el("p", {}, "Write into the folder ", out, " ", el("label", {}, force, " replace tree lists that exist")),
    el("p", {}, el("button", { id: "import-check", onclick: () => send(false) }, "Check"),
      el("button", { id: "import-write", onclick: () => send(true) }, "Write tree lists")),
    result);
}

function showImportResult(where, r, files, written) {
  const parts = [];
  parts.push(el("h2", {}, "Stands"));
  parts.push(table([{ key: "id", title: "Stand", text: true }, { key: "records", title: "Records" },
    { key: "tpa", title: "Trees/acre", digits: 1 }, { key: "ba_sqft", title: "Basal area", digits: 1 },
    { key: "qmd_in", title: "QMD", digits: 1 }, { key: "file_name", title: "File", text: true },
    { key: "written", title: "Written", text: true }, { key: "problem", title: "Problem", text: true }],
  r.stands, { id: "import-stands-table" }));
  if (r.refused.length) parts.push(el("p", { class: "error" }, "Refused: " + r.refused.join(", ")));
  parts.push(el("p", { class: r.messages.length ? "error" : "ok", id: "import-summary" },
    r.messages.length ? r.messages.length + " messages of the import." :
      written ? "Written." : "The import takes every row."));
  // Each file's lines, the messages beside the lines they concern.
  for (const [name, text] of files) {
    if (!text) continue;
    const byLine = {};
    for (const m of r.messages) if (m.file === name) (byLine[m.line] = byLine[m.line] || []).push(m.text);
    const whole = r.messages.filter((m) => m.file === name && !m.line).map((m) => m.text);
    parts.push(el("h2", {}, name), ...whole.map((t) => el("p", { class: "error" }, t)));
    const rows = text.split(/\r?\n/).slice(0, 2000).map((line, i) => el("tr", { class: byLine[i + 1] ? "bad" : null },
      el("td", { class: "line" }, String(i + 1)), el("td", { class: "text" }, line),
      el("td", { class: "text message" }, (byLine[i + 1] || []).join("; "))));
    parts.push(el("table", { class: "lines" }, el("tbody", {}, rows)));
  }
  where.replaceChildren(...parts);
}

// ---- Plans ----------------------------------------------------------------

const ACTIONS = ["thin", "thin_by_class", "clearcut", "remove_tree_class", "remove_softwoods", "remove_hardwoods",
  "remove_species", "remove_size_class", "row_thin", "remove_marked"];
const STEP_KEYS = ["order", "basal_area", "stocking", "trees", "dbh_min", "dbh_max", "class", "tree_class", "species",
  "percent", "status", "reserved", "favored"];
// A step's condition and the stands it is for: text, and lists of names.
const STEP_TARGET_KEYS = ["when", "stands", "groups"];
const ECON_KEYS = ["sawtimber_rate", "poletimber_rate", "residue_rate", "stumpage_inflation", "base_year", "discount_rate",
  "general_inflation", "rate_type"];
const ACTIVITY_KEYS = ["name", "kind", "year", "first", "last", "amount"];

function tomlValue(v) {
  if (Array.isArray(v)) return "[" + v.map(tomlValue).join(", ") + "]";
  if (typeof v === "object" && v !== null)
    return "{" + Object.entries(v).map(([k, x]) => tomlKey(k) + " = " + tomlValue(x)).join(", ") + "}";
  if (typeof v === "string") return JSON.stringify(v);
  return String(v);
}
function tomlKey(k) { return /^[A-Za-z0-9_-]+$/.test(k) ? k : JSON.stringify(k); }
const isTable = (v) => typeof v === "object" && v !== null && !Array.isArray(v);
const isTables = (v) => Array.isArray(v) && v.length > 0 && v.every(isTable);

// The model (the plan as TOML reads it) written as TOML text.
function toToml(obj, prefix) {
  let out = "";
  const entries = Object.entries(obj);
  for (const [k, v] of entries) if (!isTable(v) && !isTables(v)) out += tomlKey(k) + " = " + tomlValue(v) + "\n";
  for (const [k, v] of entries) {
    const name = (prefix ? prefix + "." : "") + tomlKey(k);
    if (isTable(v)) {
      const inner = toToml(v, name);
      const scalars = Object.values(v).some((x) => !isTable(x) && !isTables(x));
      out += "\n" + (scalars || !inner ? "[" + name + "]\n" : "") + inner.replace(/^\n/, "");
    } else if (isTables(v)) {
      for (const t of v) out += "\n[[" + name + "]]\n" + toToml(t, name).replace(/^\n/, "");
    }
  }
  return out;
}

function parseField(text, numeric) {
  const t = text.trim();
  if (t === "") return undefined;
  if (numeric && /^[-+]?[0-9]*\.?[0-9]+$/.test(t)) return Number(t);
  if (numeric && t.includes(",")) return t.split(",").map((x) => Number(x.trim()));
  return t;
}

function setKey(obj, key, value) {
  if (value === undefined) delete obj[key]; else obj[key] = value;
}

function fieldText(v) {
  if (v === undefined || v === null) return "";
  return Array.isArray(v) ? v.join(", ") : String(v);
}

async function showPlan(p) {
  const plans = (await api("plans")).plans;
  const name = el("input", { type: "text", id: "plan-name", value: p.name || plans[0] || "PLAN.toml" });
  const text = el("textarea", { id: "plan-text", spellcheck: "false" });
  const form = el("div", { id: "plan-form" });
  const said = el("div", { id: "plan-check" });
  let model = {};
  let timer = null;

  const check = async (fromText) => {
    try {
      const r = await api("plan/check", { name: name.value }, { method: "POST", body: text.value, headers: { "Content-Type": "text/plain" } });
      if (r.ok) {
        said.replaceChildren(el("p", { class: "ok" }, `The plan reads: ${r.plan.stands.length} stands, ${r.plan.steps} management steps; results in ${r.plan.database}.`),
          el("p", {}, "Stands: " + r.plan.stands.map((s) => s.key + (s.refusal ? " (refused: " + s.refusal + ")" : "")).join(", ")));
      } else {
        said.replaceChildren(el("p", { class: "error", id: "plan-error" }, r.error.text));
      }
      if (fromText && r.toml) { model = r.toml; drawForm(); }
    } catch (e) { fail(said, e); }
  };
  const fromForm = () => { text.value = toToml(model); clearTimeout(timer); timer = setTimeout(() => check(false), 250); };
  text.addEventListener("input", () => { clearTimeout(timer); timer = setTimeout(() => check(true), 400); });

  const input = (value, onchange, attrs) => el("input", Object.assign({ type: "text", value: fieldText(value),
    oninput: (e) => { onchange(e.target.value); fromForm(); } }, attrs || {}));

  function drawForm() {
    const stands = el("fieldset", {}, el("legend", {}, "Stands"),
      el("label", {}, "tree lists ", input(model.stands, (v) => setKey(model, "stands", v.trim() ? v.split(",").map((x) => x.trim()).filter(Boolean) : undefined), { id: "plan-stands", size: 40 })),
      el("br"), el("label", {}, "trees_csv ", input(model.trees_csv, (v) => setKey(model, "trees_csv", parseField(v)), { id: "plan-trees-csv" })),
      el("label", {}, " stands_csv ", input(model.stands_csv, (v) => setKey(model, "stands_csv", parseField(v)), { id: "plan-stands-csv" })),
      el("label", {}, " guide ", input(model.guide, (v) => setKey(model, "guide", parseField(v)), { id: "plan-guide", placeholder: "oak or shortleaf pine" })));
    const o = model.options || {};
    const options = el("fieldset", {}, el("legend", {}, "Run options"),
      "ABCDEFGHI".split("").map((k) => el("label", {}, " " + k + " ", input(o[k], (v) => {
        model.options = model.options || {}; setKey(model.options, k, parseField(v, true));
        if (!Object.keys(model.options).length) delete model.options;
      }, { class: "small", id: "plan-option-" + k }))));
    const steps = model.management || [];
    const stepRows = steps.map((s, i) => el("tr", {},
      el("td", {}, el("select", { id: `plan-step-${i}-when`, onchange: (e) => {
        const n = s.year ?? s.cycle; delete s.year; delete s.cycle; s[e.target.value] = n ?? 1; fromForm(); } },
      el("option", { value: "cycle", selected: s.cycle !== undefined }, "cycle"), el("option", { value: "year", selected: s.year !== undefined }, "year"))),
      el("td", {}, input(s.year ?? s.cycle, (v) => { const k = s.year !== undefined ? "year" : "cycle"; setKey(s, k, parseField(v, true)); }, { class: "small", id: `plan-step-${i}-at` })),
      el("td", {}, el("select", { id: `plan-step-${i}-action`, onchange: (e) => { s.action = e.target.value; fromForm(); } },
        ACTIONS.map((a) => el("option", { value: a, selected: s.action === a }, a)))),
      STEP_TARGET_KEYS.map((k) => el("td", {}, input(s[k], (v) => setKey(s, k, k === "when" ? parseField(v)
        : v.trim() ? v.split(",").map((x) => x.trim()).filter(Boolean) : undefined),
        { id: `plan-step-${i}-${k === "when" ? "if" : k}`, size: k === "when" ? 22 : 10, placeholder: k === "when" ? "stocking > 100" : "" }))),
      STEP_KEYS.map((k) => el("td", {}, input(s[k], (v) => setKey(s, k, parseField(v, k !== "order")), { class: "small", id: `plan-step-${i}-${k}` }))),
      el("td", {}, el("button", { onclick: () => { steps.splice(i, 1); if (!steps.length) delete model.management; drawForm(); fromForm(); } }, "remove"))));
    const management = el("fieldset", {}, el("legend", {}, "Management"),
      el("table", {}, el("thead", {}, el("tr", {}, el("th", {}, "when"), el("th", {}, ""), el("th", {}, "action"),
        el("th", {}, "if (when)"), el("th", {}, "stands"), el("th", {}, "groups"), STEP_KEYS.map((k) => el("th", {}, k)), el("th", {}))),
        el("tbody", {}, stepRows)),
      el("button", { id: "plan-add-step", onclick: () => {
        model.management = steps; steps.push({ cycle: 1, action: "thin", order: "below", stocking: "B-line" }); drawForm(); fromForm(); } }, "add a step"));
    const e = model.economics || {};
    const acts = e.activity || [];
    const econ = el("fieldset", {}, el("legend", {}, "Economics"),
      ECON_KEYS.map((k) => el("label", {}, " " + k + " ", input(e[k], (v) => {
        model.economics = model.economics || {}; setKey(model.economics, k, parseField(v, k !== "rate_type"));
        if (!Object.keys(model.economics).length) delete model.economics;
      }, { class: "small", id: "plan-econ-" + k }))),
      el("table", {}, el("tbody", {}, acts.map((a, i) => el("tr", {}, ACTIVITY_KEYS.map((k) =>
        el("td", {}, k, " ", input(a[k], (v) => setKey(a, k, parseField(v, k !== "name" && k !== "kind")), { class: "small" }))),
      el("td", {}, el("button", { onclick: () => { acts.splice(i, 1); drawForm(); fromForm(); } }, "remove")))))),
      el("button", { onclick: () => { model.economics = e; e.activity = acts; acts.push({ name: "TAX", kind: "cost", first: 2025, last: 2034, amount: 2 }); drawForm(); fromForm(); } }, "add an activity"));
    const out = model.output || {};
    const output = el("fieldset", {}, el("legend", {}, "Output"),
      ["database", "csv", "printer", "charts"].map((k) => el("label", {}, " " + k + " ", input(out[k], (v) => {
        model.output = model.output || {}; setKey(model.output, k, parseField(v));
        if (!Object.keys(model.output).length) delete model.output;
      }, { id: "plan-output-" + k }))),
      el("label", {}, " detail ", el("select", { id: "plan-output-detail", onchange: (e) => {
        model.output = model.output || {}; setKey(model.output, "detail", e.target.value || undefined);
        if (!Object.keys(model.output).length) delete model.output;
        fromForm(); } },
      ["", "stand", "classes"].map((d) => el("option", { value: d, selected: (out.detail || "") === d }, d || "(stand)")))));
    form.replaceChildren(stands, options, management, econ, output);
  }

  const load = async () => {
    if (plans.includes(name.value)) {
      const r = await api("plan", { name: name.value });
      text.value = r.text;
    } else {
      text.value = 'stands = ["*.DAT"]\n\n[options]\nC = 3\nH = 1\n';
    }
    await check(true);
  };
  const save = async () => {
    try {
      const r = await api("plan", { name: name.value }, { method: "POST", body: text.value, headers: { "Content-Type": "text/plain" } });
      said.prepend(el("p", { class: "ok", id: "plan-saved" }, "Saved as " + r.saved + "."));
    } catch (e) { said.replaceChildren(el("p", { class: "error", id: "plan-error" }, String(e.message))); }
  };
  main.replaceChildren(el("h1", {}, "Plans"),
    el("p", {}, "Plan ", name, " ", el("button", { id: "plan-load", onclick: load }, "Open"),
      el("button", { id: "plan-save", onclick: save }, "Save"),
      el("a", { href: href("runs", { plan: name.value }) }, "Runs"),
      " Plans in the folder: ", plans.map((n) => el("a", { href: href("plan", { name: n }), style: "margin-right:0.6em" }, n))),
    said, el("div", { class: "two" }, form, el("div", {}, el("h2", {}, "TOML"), text)));
  await load();
}

// ---- Runs -----------------------------------------------------------------

let polling = null;

async function showRuns(p) {
  clearTimeout(polling);
  const r = await api("runs", p.plan ? { plan: p.plan } : null);
  const rows = r.runs.map((run) => {
    const progress = run.run ? el("span", {}, el("progress", { max: run.run.total || 1, value: run.run.done }),
      ` ${run.run.done} of ${run.run.total} stands done, ${run.run.failed} failed`) : "";
    const state = el("span", { class: "state", "data-state": run.state }, run.state);
    const stale = run.stale ? el("span", { class: "stale" }, " stale: " + run.stale_why) : null;
    return el("div", { class: "run", "data-plan": run.plan },
      el("h2", {}, run.plan, " ", state, stale),
      run.plan_error ? el("p", { class: "error" }, run.plan_error) : null,
      el("p", {}, progress, " ",
        el("button", { class: "run-start", disabled: run.state === "running", onclick: async () => {
          try { await api("runs", { plan: run.plan }, { method: "POST" }); } catch (e) { alert(e.message); }
          showRuns(p);
        } }, "Run"),
        el("button", { class: "run-cancel", disabled: run.state !== "running", onclick: async () => {
          await api("runs/cancel", { plan: run.plan }, { method: "POST" }); showRuns(p); } }, "Cancel"),
        run.run && run.database ? el("a", { class: "run-results", href: href("results", { db: run.database, run: run.run.run_id }) }, "Results") : null),
      run.output ? el("pre", { class: "run-output" }, run.output) : null,
      run.failures && run.failures.length ? table([{ key: "stand", title: "Stand", text: true }, { key: "message", title: "Why it failed", text: true }], run.failures) : null);
  });
  main.replaceChildren(el("h1", {}, "Runs"), ...(rows.length ? rows : [el("p", {}, "No plans in the folder: write one under Plans.")]));
  if (r.runs.some((x) => x.state === "running")) polling = setTimeout(() => { if (location.hash.startsWith("#/runs")) showRuns(p); }, 600);
}

// ---- Results --------------------------------------------------------------

async function showResults(p) {
  const files = await api("files");
  const db = p.db || files.databases[0];
  if (!db) { main.replaceChildren(el("h1", {}, "Results"), el("p", {}, "No results database in the folder yet.")); return; }
  const r = await api("results", { db });
  const runs = objects(r);
  const run = p.run || (runs.length ? runs[runs.length - 1].run_id : "");
  const parts = [el("h1", {}, "Results of ", db),
    el("p", { class: "downloads" }, "Databases: ", files.databases.map((d) => el("a", { href: href("results", { db: d }) }, d)),
      el("a", { href: download("download", { file: db }) }, "download the database")),
    table([{ key: "run_id", title: "Run", link: (x) => href("results", { db, run: x.run_id }) }, { key: "started", title: "Started", text: true },
      { key: "finished", title: "Finished", text: true }, { key: "stands_total", title: "Stands" }, { key: "stands_ok", title: "ok" },
      { key: "stands_failed", title: "failed" }, { key: "options", title: "Options", text: true }], runs)];
  if (run) {
    const stands = objects(await api("results/stands", { db, run }));
    parts.push(el("h2", {}, "Stands of run ", String(run)),
      table([{ key: "stand_key", title: "Stand", text: true, link: (x) => href("result", { db, run, stand: x.stand_key }) },
        { key: "property", title: "Property", text: true }, { key: "outcome", title: "Outcome", text: true },
        { key: "message", title: "Message", text: true }], stands, { id: "result-stands" }));
    // The tract as a whole, where the stands carry acres.
    if (r.tables.includes("tract_summary")) {
      const tract = objects(await api("results/table", { db, run, table: "tract_summary" }));
      if (tract.length) parts.push(el("h2", {}, "The tract"), table([
        { key: "tract_group", title: "Group", text: true }, { key: "year", title: "Year" },
        { key: "status", title: "Row", text: true }, { key: "stands", title: "Stands" },
        { key: "stands_without_acres", title: "Without acres" }, { key: "acres", title: "Acres", digits: 1 },
        { key: "trees", title: "Trees", digits: 0 }, { key: "ba_sqft", title: "Basal area", digits: 0 },
        { key: "saw_bdft", title: "Sawlog bd ft", digits: 0 }, { key: "tpa", title: "Trees/acre", digits: 1 },
        { key: "ba_sqft_per_acre", title: "BA/acre", digits: 1 }, { key: "qmd_in", title: "QMD", digits: 1 }],
        tract, { id: "tract-summary", rowClass: (x) => x.status === "CUT" ? "cut" : null }));
    }
    if (r.tables.includes("tract_performance")) {
      const perf = objects(await api("results/table", { db, run, table: "tract_performance" }));
      if (perf.length) parts.push(table([
        { key: "tract_group", title: "Group", text: true }, { key: "stands", title: "Stands" },
        { key: "acres", title: "Acres", digits: 1 }, { key: "npv_dollars", title: "NPV/acre", digits: 2 },
        { key: "eai_dollars", title: "EAI/acre", digits: 2 }, { key: "sev_dollars", title: "SEV/acre", digits: 2 },
        { key: "npv_total_dollars", title: "NPV of the tract", digits: 0 }], perf, { id: "tract-performance" }));
    }
    parts.push(el("h2", {}, "Tables (CSV)"), el("p", { class: "downloads" }, r.tables.map((t) =>
      el("a", { href: download("results/table", { db, run, table: t, format: "csv" }) }, t))));
    const years = objects(await api("results/year", { db, run })).map((x) => x.year);
    const pick = el("select", { id: "year-pick" }, years.map((y) => el("option", { value: y }, String(y))));
    const yearTable = el("div", { id: "year-table" });
    const showYear = async () => {
      const rows = objects(await api("results/year", { db, run, year: pick.value }));
      yearTable.replaceChildren(table(summaryColumns(true), rows),
        el("a", { href: download("results/year", { db, run, year: pick.value, format: "csv" }) }, "CSV"));
    };
    pick.addEventListener("change", showYear);
    parts.push(el("h2", {}, "All stands in one year ", pick), yearTable);
    main.replaceChildren(...parts);
    if (years.length) { pick.value = years[years.length - 1]; await showYear(); }
    return;
  }
  main.replaceChildren(...parts);
}

function summaryColumns(withStand) {
  return [withStand ? { key: "stand_key", title: "Stand", text: true } : null,
    { key: "year", title: "Year" }, { key: "age", title: "Age" }, { key: "status", title: "Row", text: true },
    { key: "live_tpa", title: "Trees/acre", digits: 1 }, { key: "ba_sqft", title: "Basal area", digits: 1 },
    { key: "qmd_in", title: "QMD", digits: 1 }, { key: "saw_bdft", title: "Sawlog bd ft", digits: 0 },
    { key: "stocking_pct", title: "Stocking %", digits: 0 }, { key: "sdi", title: "SDI", digits: 0 },
    { key: "guide", title: "Guide", text: true }].filter(Boolean);
}

async function showResult(p) {
  const { db, run, stand } = p;
  const rows = objects(await api("results/table", { db, run, table: "summary", stand }));
  const runs = objects(await api("results", { db })).filter((x) => String(x.run_id) !== String(run));
  const other = el("select", { id: "compare-run" }, el("option", { value: "" }, "another run…"),
    runs.map((x) => el("option", { value: x.run_id }, "run " + x.run_id)));
  const compared = el("div", { class: "charts" });
  other.addEventListener("change", async () => {
    compared.replaceChildren();
    if (other.value) compared.appendChild(await chart("/api/results/compare?" + q({ db, run, run2: other.value, stand }), "runs compared"));
  });
  main.replaceChildren(el("h1", {}, stand, ", run ", String(run)),
    el("p", { class: "downloads" }, el("a", { href: href("results", { db, run }) }, "all stands of the run"),
      el("a", { href: download("results/table", { db, run, table: "summary", stand, format: "csv" }) }, "yield table as CSV")),
    el("div", { class: "two" },
      el("div", {}, el("h2", {}, "Yield table"), table(summaryColumns(false), rows, { id: "yield-table", rowClass: (x) => x.status === "CUT" ? "cut" : null })),
      el("div", { class: "charts", id: "result-charts" })),
    el("h2", {}, "Compare with ", other), compared);
  const charts = document.getElementById("result-charts");
  for (const kind of ["stocking", "density", "yield"])
    charts.appendChild(await chart("/api/results/chart?" + q({ db, run, stand, kind }), kind + " chart"));
}

// ---- Routing --------------------------------------------------------------

const pages = { stands: showStands, stand: showStand, import: showImport, plan: showPlan, runs: showRuns,
  results: showResults, result: showResult };

async function route() {
  const hash = location.hash.replace(/^#\/?/, "") || "stands";
  const [page, query] = hash.split("?");
  const params = Object.fromEntries(new URLSearchParams(query || ""));
  for (const a of document.querySelectorAll("header a")) a.classList.toggle("here", a.id === "nav-" + page.replace(/^(stand|result)$/, "$1s"));
  const show = pages[page] || showStands;
  main.setAttribute("data-page", page);
  main.removeAttribute("data-ready");
  try { await show(params); } catch (e) { fail(main, e); }
  main.setAttribute("data-ready", page);
}

window.addEventListener("hashchange", route);
route();
