/*
 * Turns the text of a TOML plan into a checked Plan, or into one PlanError naming the file and,
 * when known, the line and key at fault. ReadPlan loads the file and hands it to ParsePlan, which
 * parses it and runs the remaining steps in a fixed order, stopping at the first failure. A
 * scratch QuietProgram carries state between them: SetUp loads the species table and RUNOPT.DEF
 * into it, Options lays the plan's own options over those, and Management and Economics are
 * checked against the result. The species table and devices reach the caller only when every step
 * has passed.
 */
#include "plan/plan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>

#include "driver/screens.h"
#include "econ/econ.h"
#include "plan/plan_fields.h"
#include "stand/quiet_program.h"
#include "stand/species_file.h"
#include "stocking/stocking.h"
#include "text/format.h"
#include "text/printable.h"

namespace vando {
namespace {

using namespace planread;

using Scratch = QuietProgram;

// Works on the options SetUp left in the scratch program, so a letter the plan omits keeps the
// value it has there. plan.printer must be settled before this runs, as it decides option G.
Fail Options(const Reader& r, const toml::table& t, Scratch& s) {
  RunOptions& o = s.p.opt;
  const toml::node* n = t.get("options");
  const toml::table* ot = n ? n->as_table() : nullptr;
  if (n && !ot) return r.Error(n, "options", "must be a table of run options");
  if (ot) {
    if (Fail f = OnlyKnown(r, *ot, "options", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "class_limits"}))
      return f;
    for (int k = 0; k < 9; ++k) {
      std::optional<int> v;
      const std::string letter(1, static_cast<char>('A' + k));
      // The range here is wide on purpose of the order of checks: whether a value suits its option
      // is left to RunOptionMessage below.
      if (Fail f = Whole(r, *ot, "options", letter, -99999, 99999, v)) return f;
      if (v) o.at(k) = *v;
    }
  }
  // These come after the letters and win over them: a plan with D = 0 and a management section
  // still runs with D = 1.
  if (t.get("management")) o.D = 1;
  if (t.get("economics")) o.E = 1;
  if (!r.plan.printer.empty()) o.G = 1;
  o.J = 0;
  // A fixed set to judge each value against before the real one, so that a value refused even here
  // is reported ahead of one refused only beside the plan's other options.
  RunOptions apart;
  apart.A = 1;
  apart.B = 10;
  // The options the plan gives are judged first, so that the one written is named.
  std::vector<int> order;
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < 9; ++k)
      if ((ot && ot->get(std::string(1, static_cast<char>('A' + k)))) == (pass == 0)) order.push_back(k);
  for (const RunOptions* against : {&apart, &o})
    for (int k : order) {
      std::string msg = RunOptionMessage(*against, k, o.at(k));
      if (msg.empty()) continue;
      // A message may run over several lines, while a plan error is written as one.
      std::replace(msg.begin(), msg.end(), '\n', ' ');
      const std::string letter(1, static_cast<char>('A' + k));
      // A letter that RUNOPT.DEF or a section set has no node of its own, so the error falls back
      // to the options table, or to no line when there is none.
      const toml::node* at = ot ? ot->get(letter) : nullptr;
      return r.Error(at ? at : n, "options." + letter,
                     "option " + letter + " is " + std::to_string(o.at(k)) + ": " + msg);
    }
  if (const toml::node* cl = ot ? ot->get("class_limits") : nullptr) {
    const toml::array* a = cl->as_array();
    if (!a) return r.Error(cl, "options.class_limits", "must be a list of upper class limits");
    if (a->size() < 1 || a->size() > kMaxClasses - 1)
      return r.Error(cl, "options.class_limits", "must hold 1 to 4 upper class limits");
    // The limits must rise: each is judged against `lower`, which is 0 at first and then 0.1 above
    // the limit before. `count` runs one ahead of the limits stored, counting the open class that
    // ends the list.
    float lower = 0.0f;
    int count = 1;
    for (const toml::node& e : *a) {
      if (!e.is_number()) return r.Error(&e, "options.class_limits", "must be a list of numbers");
      // Rounded to the held form before it is judged, so the check sees the very value that is
      // stored.
      const float v = ClassLimitAsHeld(static_cast<float>(e.value<double>().value_or(0)));
      if (const std::string msg = ClassLimitMessage(lower, v); !msg.empty())
        return r.Error(&e, "options.class_limits", msg);
      o.userLimit[count - 1] = v;
      lower = v + 0.1f;
      ++count;
    }
    // Limits held as 5 and 10 leave count at 3: slots 0 and 1 hold them, slot 2 the open class,
    // and the rest are zeroed. The size check above keeps a slot free for the open class.
    o.userLimit[count - 1] = kOpenClass;
    for (int k = count; k < kMaxClasses; ++k) o.userLimit[k] = 0;
    o.userCount = count;
  }
  // Needs the final options and limits, and must come before ParsePlan passes NCLASS of this same
  // program to Management.
  SetClassesInUse(s.p);
  r.plan.options = o;
  return {};
}

// `guide = "oak"` or `"shortleaf pine"`: the guide of every stand's
// stocking figures, in place of the larger species share.
Fail GuideKey(const Reader& r, const toml::table& t) {
  // Without the key, plan.guide stays 0, the larger species share.
  std::optional<std::string> guide;
  if (Fail f = Text(r, t, "", "guide", guide)) return f;
  if (!guide) return {};
  if (*guide == "oak") r.plan.guide = kOakGuide;
  else if (*guide == "shortleaf pine") r.plan.guide = kPineGuide;
  else return r.Error(t.get("guide"), "guide", "must be \"oak\" or \"shortleaf pine\"");
  return {};
}

// Looks in the plan's folder first, so a file there hides the installed one. An empty `data` means
// no installed files, and a path that cannot be examined counts as not found, since the error_code
// form does not throw.
std::optional<std::filesystem::path> Beside(const std::filesystem::path& folder, const char* name,
                                            const std::filesystem::path& data) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(folder / name, ec)) return folder / name;
  if (!data.empty() && std::filesystem::is_regular_file(data / name, ec)) return data / name;
  return std::nullopt;
}

// SPECIES-NAMES.CSV of the plan's folder, else the installed one: the
// names a plan and its cruise may give species by. Without one, species go
// by code and by the species table's names.
Fail NamesTable(Reader& r, const std::filesystem::path& data, SpeciesNames& names) {
  const auto file = Beside(r.plan.folder, kSpeciesNamesFile, data);
  if (!file) return {};
  std::string why;
  const auto text = WholeFile(*file, why);
  if (!text) return r.Error(nullptr, "species names", file->string() + " " + why);
  std::vector<ImportMessage> errors;
  if (!names.ReadTable(*text, file->filename().string(), errors)) {
    std::string said;
    for (const ImportMessage& m : errors) said += (said.empty() ? "" : "; ") + m.Text();
    return r.Error(nullptr, "species names", file->string() + ": " + said);
  }
  // A plan takes no names file of its own: the table of its folder is where
  // a name is added.
  names.own = {"the names of its row in SPECIES-NAMES.CSV of the plan's folder",
               "a row of SPECIES-NAMES.CSV in the plan's folder adds names"};
  r.plan.speciesNames = *file;
  // Only the address is kept: the table belongs to ParsePlan and must outlive every later use of
  // the reader. It is set after the table has been read without errors, so no step looks names up
  // in a half-read one.
  r.names = &names;
  return {};
}

// Fills the scratch program from the set-up files, and so must run before Options, which overrides
// what RUNOPT.DEF gave, and before the steps that look species up.
Fail SetUp(const Reader& r, const toml::table& t, Scratch& s, const std::filesystem::path& data) {
  Plan& plan = r.plan;
  std::optional<std::string> table;
  if (Fail f = Text(r, t, "", "species_table", table)) return f;
  if (table) {
    // A relative path counts from the plan's folder, not from the working directory.
    plan.speciesTable = std::filesystem::path(*table).is_absolute() ? std::filesystem::path(*table)
                                                                     : plan.folder / *table;
  } else if (auto found = Beside(plan.folder, "ROVOZED.DAT", data)) {
    plan.speciesTable = *found;
  } else {
    return r.Error(nullptr, "species_table", "no ROVOZED.DAT in the plan's folder nor installed");
  }
  try {
    LoadSpeciesTableFile(s.p, plan.speciesTable, nullptr);
  } catch (const ProgramExit&) {
    // The reader's messages name the file, but for the species limit's.
    const std::string said = s.Said();
    const std::string name = plan.speciesTable.string();
    return r.Error(t.get("species_table"), "species_table",
                   said.find("\"" + name + "\"") == std::string::npos ? name + ": " + said : said);
  }
  std::error_code ec;
  // Looked for in the plan's folder alone: unlike the species table and ECON.DEF, it is not taken
  // from the installed data.
  if (std::filesystem::is_regular_file(plan.folder / "RUNOPT.DEF", ec)) {
    plan.runOptions = plan.folder / "RUNOPT.DEF";
    try {
      ReadRunOptionsFile(s.p, plan.runOptions.string());
    } catch (const ProgramExit&) {
      s.con.Flush();
      return r.Error(nullptr, "options", plan.runOptions.string() + ": " + s.Said());
    }
  }
  // Read whenever found: option E may be on in RUNOPT.DEF without an
  // economics section.
  if (const auto econ = Beside(plan.folder, kEconFile, data)) {
    std::ifstream in(*econ);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Parsed only to refuse a bad line now; the values are dropped and the line itself is kept in
    // the plan.
    EconSettings e;
    if (std::string what = ParseEconDefaults(line, e); !what.empty())
      return r.Error(t.get("economics"), "economics", econ->string() + " line 1: " + what);
    // The added newline keeps this from being empty once a file was read, which ParsePlan relies
    // on: it takes an empty econDefaults to mean that no ECON.DEF was found.
    plan.econDefaults = line + "\n";
    plan.econFile = *econ;
  }
  return {};
}

// The line `n` (from 1) of `text`.
std::string_view LineOf(std::string_view text, std::size_t n) {
  // `b` is the start of the line reached so far. A text with fewer than `n` lines gives an empty
  // view, and a last line without a newline runs to the end of the text.
  std::size_t b = 0;
  for (std::size_t k = 1; k < n; ++k) {
    b = text.find('\n', b);
    if (b == std::string_view::npos) return {};
    ++b;
  }
  std::string_view line = text.substr(b, text.find('\n', b) - b);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The key as written before the `=` of the value at `column` (from 1): bare
// words, quoted parts and dots.
std::string KeyBefore(std::string_view line, std::size_t column) {
  // Walks backwards from the value. For `"OAK*" = 3` and column 10 it steps over the blank to the
  // `=`, then jumps from the closing quote to the opening one, so that any character may stand
  // between them, and returns `"OAK*"`. In an inline table it stops at the comma or brace before
  // the key. An empty result means no key was recognised.
  std::size_t at = std::min(column > 0 ? column - 1 : 0, line.size());
  while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) --at;
  if (at == 0 || line[at - 1] != '=') return "";
  const std::size_t end = --at;
  while (at > 0) {
    const char c = line[at - 1];
    if (c == '"' || c == '\'') {  // the closing quote at at - 1
      const std::size_t open = at < 2 ? std::string_view::npos : line.rfind(c, at - 2);
      if (open == std::string_view::npos) return "";
      at = open;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ' ' ||
               c == '\t') {
      --at;
    } else {
      break;
    }
  }
  return Trim(line.substr(at, end - at));
}

// The TOML library names a key given twice by a garbled copy of it when it
// is quoted, as patterns and file names are ('"OAOAK*" '): it is named as
// the plan writes it. Its other messages stand as they are.
std::string TomlMessage(std::string_view text, const toml::parse_error& e) {
  // Takes apart descriptions ending in a kind and a quoted name. From "integer 'a'" it keeps
  // "integer", reads the name from the plan's own line, and gives: the key a is given twice
  // (cannot redefine existing integer). A description of another shape, or a name that cannot be
  // found, returns the library's words unchanged.
  const std::string d(e.description());
  static const std::string kKey = "Error while parsing key-value pair: cannot redefine existing ";
  static const std::string kTable = "Error while parsing table header: cannot redefine existing ";
  const bool key = d.rfind(kKey, 0) == 0;
  if (!key && d.rfind(kTable, 0) != 0) return d;
  const std::string rest = d.substr((key ? kKey : kTable).size());
  const std::size_t blank = rest.find(' ');
  if (blank == std::string::npos || rest.compare(blank, 2, " '") != 0) return d;
  std::string as;  // " as array-of-tables"
  // The test on `q` makes sure that the quote found closes the name and is not the one that opens
  // it.
  if (const std::size_t q = rest.rfind("' as "); q != std::string::npos && q > blank + 1) as = rest.substr(q + 1);
  else if (rest.back() != '\'') return d;
  const std::string_view line = LineOf(text, e.source().begin.line);
  std::string written;
  if (key) {
    written = KeyBefore(line, e.source().begin.column);
  } else if (const std::size_t open = line.find('['); open != std::string_view::npos) {
    // To the bracket that closes it, past quoted names.
    for (std::size_t i = open + 1; i < line.size(); ++i) {
      if (line[i] == '"' || line[i] == '\'') {
        i = line.find(line[i], i + 1);
        if (i == std::string_view::npos) break;
      } else if (line[i] == ']') {
        // Keeps both closing brackets of an array header: `[["a]b"]]` comes back whole, as the
        // bracket inside the quotes was skipped.
        written = std::string(line.substr(open, i - open + (i + 1 < line.size() && line[i + 1] == ']' ? 2 : 1)));
        break;
      }
    }
  }
  if (written.empty()) return d;
  return std::string("the ") + (key ? "key " : "table ") + written +
         (as.empty() ? " is given twice" : " was given before as another kind") + " (cannot redefine existing " +
         rest.substr(0, blank) + as + ")";
}

}  // namespace

std::string PlanError::What() const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  s += ": ";
  if (!key.empty()) s += key + ": ";
  // A key or value written with the plan's escapes may be anything.
  return Escaped(s + message);
}

// Lists all ten letters, J included, and leaves out the open class at the end of the limits: with
// userCount 3 and limits 5 and 10 it adds "class_limits=5,10".
std::string OptionsText(const RunOptions& o) {
  std::string s;
  for (int k = 0; k < 10; ++k)
    s += (k ? " " : "") + std::string(1, static_cast<char>('A' + k)) + "=" + std::to_string(o.at(k));
  if (o.I == 3) {
    s += " class_limits=";
    for (int k = 0; k + 1 < o.userCount; ++k) {
      std::ostringstream v;
      v << o.userLimit[k];
      s += (k ? "," : "") + v.str();
    }
  }
  return s;
}

std::optional<PlanError> ParsePlan(const std::string& text, const std::filesystem::path& file,
                                   Plan& plan, SpeciesTable& sp, Devices& dev,
                                   const std::filesystem::path& data) {
  // The plan is emptied first and filled as the steps go, so after a failure it holds whatever was
  // read up to then and must not be run.
  plan = Plan{};
  plan.text = text;
  plan.folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  Reader r{file.string(), plan};
  // The TOML library of Debian (3.3) reaches undefined behaviour on some
  // characters beyond ASCII, and the program's fixed-column files hold
  // ASCII only: a plan is ASCII text.
  int line = 1;
  for (std::size_t i = 0, col = 1; i < text.size(); ++i, ++col) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      // The loop's ++col makes this 1 for the first character of the next line.
      col = 0;
    } else if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\r')) {
      return PlanError{file.string(), line, "",
                       "column " + std::to_string(col) + " holds a character that is not plain ASCII text"};
    }
  }
  if (Fail f = Nesting(file.string(), text)) return f;
  toml::table t;
  try {
    t = toml::parse(text, file.string());
  } catch (const toml::parse_error& e) {
    return PlanError{file.string(), static_cast<int>(e.source().begin.line), "", TomlMessage(text, e)};
  }
  if (Fail f = OnlyKnown(r, t, "",
                         {"stands", "trees_csv", "stands_csv", "species_table", "options",
                          "management", "economics", "output", "guide", "acres", "groups",
                          "guides"}))
    return f;
  if (Fail f = GuideKey(r, t)) return f;
  if (Fail f = Stands(r, t)) return f;
  if (Fail f = Output(r, t)) return f;
  auto s = std::make_unique<Scratch>();
  if (Fail f = SetUp(r, t, *s, data)) return f;
  SpeciesNames names;
  if (Fail f = NamesTable(r, data, names)) return f;
  if (Fail f = Imported(r, t, s->p.sp)) return f;
  // Tested only after Imported, since stands may come from an import as well as from the `stands`
  // key.
  if (plan.stands.empty()) return r.Error(nullptr, "stands", "the plan names no stands");
  NameOutputs(plan);
  if (Fail f = OutputFolders(r, t)) return f;
  if (Fail f = TractTables(r, t)) return f;
  if (Fail f = Options(r, t, *s)) return f;
  // Waits for Options, because E may have been set by RUNOPT.DEF, by the options table or by an
  // economics section.
  if (plan.options.E == 1 && plan.econDefaults.empty())
    return r.Error(t.get("economics"), "economics", "no ECON.DEF in the plan's folder nor installed");
  if (Fail f = Management(r, t, s->p.sp, plan.options, s->p.st.NCLASS)) return f;
  if (Fail f = Economics(r, t, s->p.sp)) return f;
  // Copied last, so a plan that fails leaves the caller's species table and devices as they were.
  sp = s->p.sp;
  dev = s->p.dev;
  return {};
}

std::optional<PlanError> ReadPlan(const std::filesystem::path& file, Plan& plan, SpeciesTable& sp,
                                  Devices& dev, const std::filesystem::path& data) {
  std::string why;
  const auto text = WholeFile(file, why);
  if (!text) return PlanError{file.string(), 0, "", "the plan file " + why};
  return ParsePlan(*text, file, plan, sp, dev, data);
}

}  // namespace vando
