/*
 * Reads a TOML plan and turns it into a checked Plan, or into the first error found with its file,
 * line and key. ReadPlan loads the bytes and ParsePlan runs the section readers, which return an
 * empty Fail on success and write into the Plan through a shared Reader. The order of those calls
 * matters: a scratch program gets the species table and the run options from their files, the
 * plan's options are laid over these, and the management steps are then judged against the result.
 * The stands of both sources must be in the plan before output names are given and output folders
 * are compared. The functions at the end also turn steps, errors and options back into text.
 */
#include "plan/plan.h"

#include <fnmatch.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <toml++/toml.h>

#include "driver/screens.h"
#include "econ/econ.h"
#include "import/import.h"
#include "stand/file_names.h"
#include "stand/quiet_program.h"
#include "stand/species_file.h"
#include "stocking/stocking.h"

namespace vando {
namespace {

using Fail = std::optional<PlanError>;

// The reading of one plan: the file's name for every message.
struct Reader {
  std::string file;
  // Held by reference, so the section readers can fill the plan through a const Reader.
  Plan& plan;

  PlanError Error(const toml::node* at, const std::string& key, const std::string& msg) const {
    return {file, at ? static_cast<int>(at->source().begin.line) : 0, key, msg};
  }
};

// Every key of `t` must be one of `known`.
Fail OnlyKnown(const Reader& r, const toml::table& t, const std::string& where,
               std::initializer_list<std::string_view> known) {
  // Stops at the first key that is not listed. The error points at that key's value and lists the
  // accepted names, so a misspelt key is reported instead of being silently ignored.
  for (auto&& [k, v] : t) {
    if (std::find(known.begin(), known.end(), k.str()) != known.end()) continue;
    std::string names;
    for (std::string_view n : known) names += (names.empty() ? "" : ", ") + std::string(n);
    return r.Error(&v, where.empty() ? std::string(k.str()) : where + "." + std::string(k.str()),
                   "unknown key; known here: " + names);
  }
  return {};
}

// Builds the dotted name used in messages: "options" and "C" give "options.C", while an empty
// `where` gives the bare key of the top level.
std::string Key(const std::string& where, std::string_view k) {
  return where.empty() ? std::string(k) : where + "." + std::string(k);
}

// Reads an optional whole number. An absent key is a success that leaves `out` unset, so a caller
// that needs the value must test it afterwards. The bounds are inclusive and must fit an int,
// because the value is narrowed after the range test alone. A float such as 5.0 is refused, not
// rounded.
Fail Whole(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
           long long low, long long high, std::optional<int>& out) {
  const toml::node* n = t.get(k);
  if (!n) return {};
  if (!n->is_integer()) return r.Error(n, Key(where, k), "must be a whole number");
  const long long v = n->as_integer()->get();
  if (v < low || v > high)
    return r.Error(n, Key(where, k),
                   "is " + std::to_string(v) + "; it must be " + std::to_string(low) + " to " +
                       std::to_string(high));
  out = static_cast<int>(v);
  return {};
}

// Reads an optional number and takes whole numbers too, so `trees = 40` and `trees = 40.0` mean
// the same. As in Whole, an absent key succeeds and leaves `out` unset.
Fail Real(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
          std::optional<float>& out) {
  const toml::node* n = t.get(k);
  if (!n) return {};
  double v = 0;
  if (n->is_integer()) v = static_cast<double>(n->as_integer()->get());
  else if (n->is_floating_point()) v = n->as_floating_point()->get();
  else return r.Error(n, Key(where, k), "must be a number");
  // TOML can write inf and nan. The finite test is needed for nan, since comparing nan with 1e6 is
  // false and would let it through. The limit applies to both signs.
  if (!std::isfinite(v) || std::fabs(v) > 1e6) return r.Error(n, Key(where, k), "is out of range");
  out = static_cast<float>(v);
  return {};
}

Fail Text(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
          std::optional<std::string>& out) {
  const toml::node* n = t.get(k);
  if (!n) return {};
  if (!n->is_string()) return r.Error(n, Key(where, k), "must be a string");
  out = n->as_string()->get();
  return {};
}

// Appends the listed codes to `out`, keeping their order and any repeats. The count is tested at
// the end, so a list that is too long but also holds an unknown code is reported for the code.
Fail Codes(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
           const SpeciesTable& sp, std::vector<int>& out) {
  const toml::node* n = t.get(k);
  if (!n) return {};
  const toml::array* a = n->as_array();
  if (!a) return r.Error(n, Key(where, k), "must be a list of KELD species codes");
  for (const toml::node& e : *a) {
    if (!e.is_integer()) return r.Error(&e, Key(where, k), "must be a list of KELD species codes");
    const long long code = e.as_integer()->get();
    // The range is tested before the cast to int. Without it a huge number could wrap to a valid
    // code: 4294967425 would become 129.
    if (code < -99999 || code > 99999 || FindSpecies(sp, static_cast<int>(code)) == 0)
      return r.Error(&e, Key(where, k), "species " + std::to_string(code) + " is not in the species table");
    out.push_back(static_cast<int>(code));
  }
  if (out.size() > 6) return r.Error(n, Key(where, k), "holds at most 6 species codes");
  return {};
}

// --- The stands --------------------------------------------------------------

std::string Relative(const Plan& plan, const std::filesystem::path& f) {
  // Works on the path text alone and does not touch the disk. With the folder /p, /p/a/x.txt gives
  // "a/x.txt", but /q/x.txt gives "../q/x.txt" and is therefore shown as its own normalised path.
  const std::filesystem::path rel = f.lexically_relative(plan.folder);
  if (rel.empty() || *rel.begin() == "..") return f.lexically_normal().string();
  return rel.string();
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

// Resolves the names and patterns of `stands` to files and adds one stand for each file name. The
// bare file name is the stand's key, so two different files with the same name in different
// folders are an error. Relative names start at the plan's folder, not at the current directory.
Fail Stands(const Reader& r, const toml::table& t) {
  const toml::node* n = t.get("stands");
  if (!n) return {};
  const toml::array* a = n->as_array();
  if (!a) return r.Error(n, "stands", "must be a list of tree-list file names or patterns");
  // A sorted map, so the stands come out in key order however the plan lists them, and a repeated
  // key is noticed on insertion.
  std::map<std::string, std::filesystem::path> byKey;
  for (const toml::node& e : *a) {
    if (!e.is_string()) return r.Error(&e, "stands", "must be a list of tree-list file names or patterns");
    const std::filesystem::path written = e.as_string()->get();
    const std::filesystem::path full = written.is_absolute() ? written : r.plan.folder / written;
    std::vector<std::filesystem::path> found;
    const std::string leaf = full.filename().string();
    if (HasWildcard(leaf)) {
      // With an error code, a folder that is missing or cannot be opened yields no entries instead
      // of an exception, and so ends in the "matches no file" message.
      std::error_code ec;
      for (const auto& d : std::filesystem::directory_iterator(full.parent_path(), ec))
        if (fnmatch(leaf.c_str(), d.path().filename().c_str(), 0) == 0 && d.is_regular_file(ec))
          found.push_back(d.path());
      if (found.empty())
        return r.Error(&e, "stands", "\"" + written.string() + "\" matches no file");
      // Directory order is unspecified. Sorting makes the outcome, and the file named in a clash,
      // the same on each run.
      std::sort(found.begin(), found.end());
    } else {
      std::error_code ec;
      if (!std::filesystem::exists(full, ec))
        return r.Error(&e, "stands", "the tree-list file \"" + written.string() + "\" does not exist");
      // A device or a pipe would be read without end.
      if (!std::filesystem::is_regular_file(full, ec))
        return r.Error(&e, "stands", "\"" + written.string() + "\" is not a plain file");
      found.push_back(full);
    }
    for (const auto& f : found) {
      const std::string key = f.filename().string();
      auto [it, fresh] = byKey.emplace(key, f);
      // The same file may be reached twice, for example by "a.txt" and by "*.txt", and then counts
      // once. Only a different file under the same key is an error, so the canonical paths are
      // compared and not the spellings.
      if (!fresh && std::filesystem::weakly_canonical(it->second) != std::filesystem::weakly_canonical(f))
        return r.Error(&e, "stands",
                       "two stands are named " + key + " (" + it->second.string() + " and " + f.string() + ")");
    }
  }
  // These stands are not imported, so their text and refusal message stay empty. The last field,
  // the output name, is filled later by NameOutputs.
  for (const auto& [key, f] : byKey) r.plan.stands.push_back({key, f, false, "", "", Relative(r.plan, f), ""});
  return {};
}


// Returns the file's bytes, or nothing with the cause in `why`. The cause is worded as the end of
// a sentence, such as "is ..., not a plain file", because callers put the file's name in front of
// it.
std::optional<std::string> WholeFile(const std::filesystem::path& f, std::string& why) {
  // Tested before opening, since opening or reading a pipe or a device could block or go on
  // without end.
  if (const std::string kind = NotAPlainFileLower(f); !kind.empty()) {
    why = "is " + kind + ", not a plain file";
    return std::nullopt;
  }
  // Binary mode hands the bytes over unchanged, line ends included.
  std::ifstream in(f, std::ios::binary);
  if (!in) {
    why = std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Stands of trees_csv (and stands_csv) through the import's own reader; a
// stand it refuses fails alone with its messages.
Fail Imported(const Reader& r, const toml::table& t, const SpeciesTable& sp) {
  std::optional<std::string> trees, stands;
  if (Fail f = Text(r, t, "", "trees_csv", trees)) return f;
  if (Fail f = Text(r, t, "", "stands_csv", stands)) return f;
  // A stands table alone has no trees to go with, so it is refused before either file is opened.
  if (stands && !trees) return r.Error(t.get("stands_csv"), "stands_csv", "needs trees_csv beside it");
  if (!trees) return {};
  auto path = [&](const std::string& v) {
    return std::filesystem::path(v).is_absolute() ? std::filesystem::path(v) : r.plan.folder / v;
  };
  const std::filesystem::path treesFile = path(*trees);
  const std::filesystem::path standsFile = stands ? path(*stands) : std::filesystem::path();
  std::string why;
  const auto treesText = WholeFile(treesFile, why);
  if (!treesText) return r.Error(t.get("trees_csv"), "trees_csv", "\"" + *trees + "\" " + why);
  std::string standsText;
  if (stands) {
    const auto got = WholeFile(standsFile, why);
    if (!got) return r.Error(t.get("stands_csv"), "stands_csv", "\"" + *stands + "\" " + why);
    standsText = *got;
  }
  // ReadCruise gets the file names without their folders. When the plan gives no stands_csv, the
  // stands text is empty and a fixed name takes the place of the file name.
  const ImportResult res = ReadCruise(sp, *treesText, standsText, ImportDefaults{},
                                      treesFile.filename().string(),
                                      stands ? standsFile.filename().string() : "STANDS.CSV");
  // A failure of the whole file ends the plan. Its messages are joined with "; " into one error on
  // trees_csv.
  if (res.wholeFileBad) {
    std::string why;
    for (const ImportMessage& m : res.messages) why += (why.empty() ? "" : "; ") + m.Text();
    return r.Error(t.get("trees_csv"), "trees_csv", why);
  }
  // Starts with the keys Stands has added, so a clash between a tree-list file and an imported
  // stand is caught, as well as a clash inside the import. This is why Stands must run first.
  std::set<std::string> keys;
  for (const PlanStand& s : r.plan.stands) keys.insert(s.key);
  // Set insertion fails on a key that is already there, so a stand enters the plan only under a
  // fresh key.
  auto add = [&](PlanStand s) -> Fail {
    if (!keys.insert(s.key).second)
      return r.Error(t.get("trees_csv"), "trees_csv", "two stands are named " + s.key);
    r.plan.stands.push_back(std::move(s));
    return {};
  };
  for (const ImportedStand& s : res.stands)
    if (Fail f = add({s.id, treesFile, true, s.text, "", Relative(r.plan, treesFile), ""})) return f;
  // Refused stands join the plan as well, with empty text and their messages in the fifth field.
  // The plan stays usable and the failure is tied to that one stand. Only messages that carry the
  // stand's id are collected, with a general wording if there are none.
  for (const std::string& id : res.refused) {
    std::string why;
    for (const ImportMessage& m : res.messages)
      if (m.stand == id) why += (why.empty() ? "" : "; ") + m.Text();
    if (Fail f = add({id, treesFile, true, "", why.empty() ? "refused by the import" : why,
                      Relative(r.plan, treesFile), ""}))
      return f;
  }
  // The imported stands were appended behind the files, so key order has to be restored.
  // NameOutputs depends on it for repeatable names.
  std::sort(r.plan.stands.begin(), r.plan.stands.end(),
            [](const PlanStand& a, const PlanStand& b) { return a.key < b.key; });
  return {};
}

// Every stand's name for its output files, in key order, so that the
// same plan names them alike for any number of jobs and any shard.
void NameOutputs(Plan& plan) {
  std::set<std::string> taken;  // upper case: a folder may not tell case apart
  auto upper = [](std::string v) {
    // The cast to unsigned char is required, as std::toupper has undefined behaviour for negative
    // char values.
    std::transform(v.begin(), v.end(), v.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return v;
  };
  for (PlanStand& s : plan.stands) {
    // A tree-list file's name is one component of its folder already.
    const bool asIs = !s.imported && s.key != "." && s.key != ".." && !s.key.empty() &&
                      s.key.find('/') == std::string::npos;
    // Keys from an import are free text and may hold characters that do not suit a file name, so
    // they go through StandFileName.
    std::string name = asIs ? s.key : StandFileName(s.key);
    // Counts up from 2 until the name is free. "A.TXT" sorts before "a.txt" and keeps its name,
    // and "a.txt" becomes "a_2.txt". The test is repeated for the new name, so if "A_2.TXT" is
    // already taken the next try is "a_3.txt".
    for (int n = 2; taken.count(upper(name)); ++n) {
      if (asIs) {
        const std::filesystem::path k(s.key);
        name = k.stem().string() + "_" + std::to_string(n) + k.extension().string();
      } else {
        name = StandFileName(s.key, n);
      }
    }
    taken.insert(upper(name));
    s.name = name;
  }
}

// An output folder must not be the plan's folder, a folder of its stand
// files or another output folder: its files would be mixed with theirs.
Fail OutputFolders(const Reader& r, const toml::table& t) {
  const Plan& plan = r.plan;
  const toml::node* n = t.get("output");
  const toml::table* ot = n ? n->as_table() : nullptr;
  if (!ot) return {};
  // Compares folders by their resolved location, so links, ".." and a trailing slash make no
  // difference. weakly_canonical also accepts a folder that does not exist yet. If either path
  // cannot be resolved, the two count as different.
  auto same = [](const std::filesystem::path& a, const std::filesystem::path& b) {
    auto canonical = [](const std::filesystem::path& p, std::error_code& ec) {
      std::filesystem::path c = std::filesystem::weakly_canonical(p, ec).lexically_normal();
      // A path that ends in a slash has no file name, and its parent is the same folder without
      // the slash. The root has no relative part and is kept as it is.
      return c.has_filename() || !c.has_relative_path() ? c : c.parent_path();  // "out/" is "out"
    };
    std::error_code ec;
    const auto ca = canonical(a, ec);
    if (ec) return false;
    const auto cb = canonical(b, ec);
    return !ec && ca == cb;
  };
  // Needs the finished stand list, so this check runs after Stands and Imported. A stand file
  // without a folder part lies in the current directory, written as ".".
  std::vector<std::pair<std::filesystem::path, std::string>> inputs{{plan.folder, "the plan's folder"}};
  for (const PlanStand& s : plan.stands)
    inputs.push_back({s.file.parent_path().empty() ? std::filesystem::path(".") : s.file.parent_path(),
                      "the folder of the stand file \"" + s.source + "\""});
  const std::pair<const std::filesystem::path*, const char*> outs[] = {
      {&plan.csv, "csv"}, {&plan.printer, "printer"}, {&plan.charts, "charts"}};
  // The database is not in this list, as it is a file and not a folder. An output the plan does
  // not ask for has an empty path and is skipped.
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& [folder, key] = outs[k];
    if (folder->empty()) continue;
    const std::string name = Key("output", key);
    // Only the very same folder is refused. A subfolder such as "out" inside the plan's folder
    // passes.
    for (const auto& [in, what] : inputs)
      if (same(*folder, in)) return r.Error(ot->get(key), name, "is " + what + "; name a folder of its own");
    // Looking back at the earlier outputs covers each pair once: printer against csv, then charts
    // against csv and printer.
    for (std::size_t j = 0; j < k; ++j)
      if (!outs[j].first->empty() && same(*folder, *outs[j].first))
        return r.Error(ot->get(key), name,
                       std::string("is the folder of output.") + outs[j].second + "; name a folder of its own");
  }
  return {};
}

// --- Set-up files and options -----------------------------------------------

using Scratch = QuietProgram;

// Lays the plan's options over those already in the scratch program, which SetUp may have read
// from RUNOPT.DEF. The merged set is checked and then copied into the plan. Output must have run
// before this, because the printer folder is consulted here.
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
      if (Fail f = Whole(r, *ot, "options", letter, -99999, 99999, v)) return f;
      if (v) o.at(k) = *v;
    }
  }
  // A management or economics section, or a printer folder, switches its option on even if the
  // options table sets that letter to something else. J is set to 0 whatever RUNOPT.DEF holds.
  if (t.get("management")) o.D = 1;
  if (t.get("economics")) o.E = 1;
  if (!r.plan.printer.empty()) o.G = 1;
  o.J = 0;
  // A neutral set for judging each value by itself first, before the values are judged against one
  // another in `o`.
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
      // The message may span several lines, while a plan error is a single line of text.
      std::replace(msg.begin(), msg.end(), '\n', ' ');
      const std::string letter(1, static_cast<char>('A' + k));
      // An option that came from RUNOPT.DEF or was forced on has no node of its own. The error
      // then points at the options table, or at no line if there is none.
      const toml::node* at = ot ? ot->get(letter) : nullptr;
      return r.Error(at ? at : n, "options." + letter,
                     "option " + letter + " is " + std::to_string(o.at(k)) + ": " + msg);
    }
  if (const toml::node* cl = ot ? ot->get("class_limits") : nullptr) {
    const toml::array* a = cl->as_array();
    if (!a) return r.Error(cl, "options.class_limits", "must be a list of upper class limits");
    // One of the kMaxClasses places is kept for the open class that ends the list.
    if (a->size() < 1 || a->size() > kMaxClasses - 1)
      return r.Error(cl, "options.class_limits", "must hold 1 to 4 upper class limits");
    // `lower` is the lowest bound for the next limit, and `count` is the number of the class being
    // filled, starting at 1. Limits 10 and 16 fill places 0 and 1 and leave `count` at 3.
    float lower = 0.0f;
    int count = 1;
    for (const toml::node& e : *a) {
      if (!e.is_number()) return r.Error(&e, "options.class_limits", "must be a list of numbers");
      // The limit is brought into its held form before it is checked, so the value tested is the
      // very value stored.
      const float v = ClassLimitAsHeld(static_cast<float>(e.value<double>().value_or(0)));
      if (const std::string msg = ClassLimitMessage(lower, v); !msg.empty())
        return r.Error(&e, "options.class_limits", msg);
      o.userLimit[count - 1] = v;
      // The next class starts a tenth above this limit: after 10 the lower bound is 10.1.
      lower = v + 0.1f;
      ++count;
    }
    // The last class is open at the top. With limits 10 and 16 it lands in place 2, the places
    // after it are cleared, and userCount becomes 3.
    o.userLimit[count - 1] = kOpenClass;
    for (int k = count; k < kMaxClasses; ++k) o.userLimit[k] = 0;
    o.userCount = count;
  }
  // Runs once the options are final, and before ParsePlan passes the class count of the scratch
  // program to Management.
  SetClassesInUse(s.p);
  r.plan.options = o;
  return {};
}

// --- Management steps --------------------------------------------------------

struct ActionName {
  // `name` is the word used in the plan and `letter` the action's code. `wood` is 0 when the
  // letter alone identifies the action. Otherwise it tells apart actions that share a letter.
  std::string_view name;
  char letter;
  char wood;
};

// Read in both directions: Step looks up a name here, and StepActionName looks up a letter and
// wood. The two E rows differ only in wood, so a new row needs its own pair of letter and wood.
constexpr ActionName kActions[] = {
    {"clearcut", 'A', 0},          {"thin", 'B', 0},
    {"thin_by_class", 'C', 0},     {"remove_tree_class", 'D', 0},
    {"remove_softwoods", 'E', 'A'}, {"remove_hardwoods", 'E', 'B'},
    {"remove_species", 'F', 0},    {"remove_size_class", 'G', 0},
    {"row_thin", 'I', 0},          {"remove_marked", 'M', 0},
};

// The answers each letter takes.
std::vector<std::string_view> Answers(char letter) {
  // Letters without a case, such as A and E, take no answers, so Step refuses any key beyond year,
  // cycle and action for them. A new answer has to be added here and to the list of known keys in
  // Step.
  switch (letter) {
    case 'B': return {"order", "basal_area", "stocking", "trees", "dbh_min", "dbh_max", "reserved", "favored"};
    case 'C': return {"order", "class", "basal_area", "stocking", "trees", "reserved", "favored"};
    case 'D': return {"tree_class"};
    case 'F': return {"species"};
    case 'G': return {"dbh_min", "dbh_max"};
    case 'I': return {"percent"};
    case 'M': return {"status"};
    default: return {};
  }
}

// `stocking = 60` (percent of the A-line) or `stocking = "B-line"`, in
// place of basal_area: the residual basal area is found when the step runs.
Fail Stocking(const Reader& r, const toml::table& t, const std::string& where, PlanStep& s) {
  const toml::node* n = t.get("stocking");
  if (!n) return {};
  const std::string key = Key(where, "stocking");
  // Relies on basal_area having been read already, so Step must call this after it.
  if (s.basalArea) return r.Error(n, key, "give stocking or basal_area, not both");
  if (const auto* text = n->as_string()) {
    if (text->get() != "B-line") return r.Error(n, key, "must be a percent of the A-line or \"B-line\"");
    s.toBLine = true;
    return {};
  }
  const std::optional<double> v = n->value<double>();
  // Zero is excluded and 200 is allowed. Writing the range as a negated condition also turns nan
  // away, since comparisons with nan are false.
  if (!n->is_number() || !v || !(*v > 0 && *v <= 200))
    return r.Error(n, key, "must be a percent of the A-line above 0 and at most 200, or \"B-line\"");
  s.stocking = static_cast<float>(*v);
  return {};
}

// Reads one step in stages: unknown keys, timing, action, keys the action does not take, and then
// the answers of that letter. `o` and `nclass` must be the settled run options and class count,
// because cycles and diameter classes are checked against them.
Fail Step(const Reader& r, const toml::table& t, const std::string& where, const SpeciesTable& sp,
          const RunOptions& o, int nclass, PlanStep& s) {
  s.name = where;
  if (Fail f = OnlyKnown(r, t, where,
                         {"year", "cycle", "action", "order", "basal_area", "stocking", "trees", "dbh_min",
                          "dbh_max", "class", "reserved", "favored", "tree_class", "species",
                          "percent", "status"}))
    return f;
  std::optional<int> year, cycle;
  if (Fail f = Whole(r, t, where, "year", 0, 99999, year)) return f;
  if (Fail f = Whole(r, t, where, "cycle", 0, kMaxCycles, cycle)) return f;
  // Equal means both given or both absent, and either way the time of the step is not settled.
  if (year.has_value() == cycle.has_value())
    return r.Error(&t, where, "give either year or cycle");
  if (year) s.year = *year;
  if (cycle) {
    // Whole has only tested the fixed limit kMaxCycles. A cycle within it may still lie beyond
    // this run, for example cycle 5 when option C is 4.
    if (*cycle > o.C) return r.Error(t.get("cycle"), Key(where, "cycle"),
                                     "cycle " + std::to_string(*cycle) + " is past the last cycle (option C is " +
                                         std::to_string(o.C) + ")");
    s.cycle = *cycle;
  }
  std::optional<std::string> action;
  if (Fail f = Text(r, t, where, "action", action)) return f;
  if (!action) return r.Error(&t, Key(where, "action"), "the step names no action");
  const ActionName* known = nullptr;
  // An action may be written by name or by its single letter: "B" is the same as "thin". "E" is
  // not accepted as a letter because it would not say which wood to remove.
  for (const ActionName& a : kActions)
    if (a.name == *action || (action->size() == 1 && (*action)[0] == a.letter && a.wood == 0)) known = &a;
  if (!known) {
    const std::string why = *action == "E" ? "; name remove_softwoods or remove_hardwoods"
                            : *action == "H" ? "; cutting trees one by one needs a person"
                                             : "";
    return r.Error(t.get("action"), Key(where, "action"), "\"" + *action + "\" is no action" + why);
  }
  s.letter = known->letter;
  // Actions with no choice of wood still get 'A', so the field holds a letter for each step.
  s.wood = known->wood ? known->wood : 'A';
  const std::vector<std::string_view> takes = Answers(s.letter);
  // Catches keys that are known in general but mean nothing for this action, such as basal_area
  // under clearcut.
  for (auto&& [k, v] : t) {
    if (k == "year" || k == "cycle" || k == "action") continue;
    if (std::find(takes.begin(), takes.end(), k.str()) == takes.end())
      return r.Error(&v, Key(where, k.str()), std::string(k.str()) + " is no answer of " + *action);
  }
  auto missing = [&](std::string_view k) {
    return r.Error(&t, Key(where, k), *action + " needs its answer " + std::string(k));
  };
  // Both kinds of thinning share the cutting order, the species lists and the residual targets.
  // They part again below, where each has its own rule for which answers are required.
  if (s.letter == 'B' || s.letter == 'C') {
    std::optional<std::string> order;
    if (Fail f = Text(r, t, where, "order", order)) return f;
    if (!order) return missing("order");
    if (*order == "above") s.order = 'A';
    else if (*order == "below") s.order = 'B';
    else if (*order == "list") s.order = 'C';
    else return r.Error(t.get("order"), Key(where, "order"), "must be \"above\", \"below\" or \"list\"");
    if (Fail f = Codes(r, t, where, "reserved", sp, s.reserved)) return f;
    if (Fail f = Codes(r, t, where, "favored", sp, s.favored)) return f;
    if (!s.reserved.empty() && !s.favored.empty())
      return r.Error(t.get("favored"), Key(where, "favored"), "reserved or favored species, not both");
    if (Fail f = Real(r, t, where, "basal_area", s.basalArea)) return f;
    if (Fail f = Real(r, t, where, "trees", s.trees)) return f;
    // Zero is allowed. Real has limited the size of these values but accepts either sign.
    for (const std::optional<float>* v : {&s.basalArea, &s.trees})
      if (*v && **v < 0) return r.Error(&t, where, "basal_area and trees must not be negative");
    if (Fail f = Stocking(r, t, where, s)) return f;
  }
  // thin may give one bound, both or none, while the size-class removal needs both, which is
  // checked further down. Equal bounds are accepted.
  if (s.letter == 'B' || s.letter == 'G') {
    if (Fail f = Real(r, t, where, "dbh_min", s.dbhMin)) return f;
    if (Fail f = Real(r, t, where, "dbh_max", s.dbhMax)) return f;
    if (s.dbhMin && s.dbhMax && *s.dbhMax < *s.dbhMin)
      return r.Error(t.get("dbh_max"), Key(where, "dbh_max"), "is below dbh_min");
  }
  const bool stocking = s.stocking || s.toBLine;
  // An order by itself sets no limit to the cut, so at least one target or diameter bound has to
  // be given.
  if (s.letter == 'B' && !s.basalArea && !stocking && !s.trees && !s.dbhMin && !s.dbhMax)
    return r.Error(&t, where, "thin needs its answer basal_area, stocking, trees, dbh_min or dbh_max");
  if (s.letter == 'C') {
    // Without diameter classes there is no class number to check or cut, so this comes before the
    // class is read.
    if (o.I == 0)
      return r.Error(t.get("action"), Key(where, "action"),
                     "YOU CHOSE THE \"NO DIAMETER CLASS\" RUN OPTION. THEREFORE YOU CANNOT THIN BY DIAMETER CLASS.");
    std::optional<int> cls;
    if (Fail f = Whole(r, t, where, "class", 1, nclass, cls)) return f;
    if (!cls) return missing("class");
    s.cls = *cls;
    if (!s.basalArea && !stocking && !s.trees)
      return r.Error(&t, where, "thin_by_class needs its answer basal_area, stocking or trees");
  }
  if (s.letter == 'D') {
    std::optional<int> c;
    if (Fail f = Whole(r, t, where, "tree_class", 20, 40, c)) return f;
    if (!c) return missing("tree_class");
    s.treeClass = *c;
  }
  if (s.letter == 'F') {
    std::vector<int> one;
    const toml::node* n = t.get("species");
    if (!n) return missing("species");
    if (!n->is_integer()) return r.Error(n, Key(where, "species"), "must be a KELD species code");
    const long long code = n->as_integer()->get();
    if (code < -99999 || code > 99999 || FindSpecies(sp, static_cast<int>(code)) == 0)
      return r.Error(n, Key(where, "species"), "species " + std::to_string(code) + " is not in the species table");
    s.species = static_cast<int>(code);
  }
  // If both bounds are missing, dbh_min is the one named.
  if (s.letter == 'G' && (!s.dbhMin || !s.dbhMax)) return missing(!s.dbhMin ? "dbh_min" : "dbh_max");
  if (s.letter == 'I') {
    std::optional<float> pc;
    if (Fail f = Real(r, t, where, "percent", pc)) return f;
    if (!pc) return missing("percent");
    if (!(*pc > 0 && *pc <= 100)) return r.Error(t.get("percent"), Key(where, "percent"), "must be above 0 and at most 100");
    s.percent = *pc;
  }
  if (s.letter == 'M') {
    std::optional<int> st;
    if (Fail f = Whole(r, t, where, "status", kMarkedMin, 9, st)) return f;
    // The status is optional. Without it the step keeps the default of PlanStep.
    if (st) s.status = *st;
  }
  return {};
}

Fail Management(const Reader& r, const toml::table& t, const SpeciesTable& sp, const RunOptions& o,
                int nclass) {
  const toml::node* n = t.get("management");
  if (!n) return {};
  const toml::array* a = n->as_array();
  if (!a) return r.Error(n, "management", "must be steps written [[management]]");
  int k = 0;
  for (const toml::node& e : *a) {
    // Numbered from 1, so the first step is "management[1]". Step keeps this text as the step's
    // name too.
    const std::string where = "management[" + std::to_string(++k) + "]";
    const toml::table* st = e.as_table();
    if (!st) return r.Error(&e, where, "must be a table");
    PlanStep s;
    if (Fail f = Step(r, *st, where, sp, o, nclass, s)) return f;
    r.plan.steps.push_back(s);
  }
  return {};
}

// --- Economics ---------------------------------------------------------------

Fail Activity(const Reader& r, const toml::table& t, const std::string& where, PlanActivity& a) {
  if (Fail f = OnlyKnown(r, t, where,
                         {"name", "kind", "additional_rate", "year", "amount", "first", "last", "occurrences"}))
    return f;
  std::optional<std::string> name, kind;
  if (Fail f = Text(r, t, where, "name", name)) return f;
  if (!name) return r.Error(&t, Key(where, "name"), "the activity needs a name");
  if (name->size() > 12) return r.Error(t.get("name"), Key(where, "name"), "holds at most 12 characters");
  a.name = *name;
  if (Fail f = Text(r, t, where, "kind", kind)) return f;
  if (!kind || (*kind != "cost" && *kind != "revenue"))
    return r.Error(kind ? t.get("kind") : &t, Key(where, "kind"), "must be \"cost\" or \"revenue\"");
  a.cost = *kind == "cost";
  std::optional<float> add, amount;
  if (Fail f = Real(r, t, where, "additional_rate", add)) return f;
  if (add) a.addRate = *add;
  if (Fail f = Real(r, t, where, "amount", amount)) return f;
  std::optional<int> year, first, last;
  if (Fail f = Whole(r, t, where, "year", 0, 99999, year)) return f;
  if (Fail f = Whole(r, t, where, "first", 0, 99999, first)) return f;
  if (Fail f = Whole(r, t, where, "last", 0, 99999, last)) return f;
  const toml::node* occ = t.get("occurrences");
  // Counts the forms in use, and exactly one is allowed. first and last count together, so giving
  // just one of them passes here and is refused further down. A year beside first makes 2 and is
  // an error.
  const int forms = (year ? 1 : 0) + (first || last ? 1 : 0) + (occ ? 1 : 0);
  if (forms != 1)
    return r.Error(&t, where, "give year and amount, first, last and amount, or occurrences");
  if (occ) {
    const toml::array* list = occ->as_array();
    if (!list || list->empty()) return r.Error(occ, Key(where, "occurrences"), "must be a list of [YEAR, AMOUNT]");
    for (const toml::node& e : *list) {
      const toml::array* pair = e.as_array();
      // The size is tested before the elements are indexed. The year must be a whole number, while
      // the amount may be whole or not.
      if (!pair || pair->size() != 2 || !(*pair)[0].is_integer() || !(*pair)[1].is_number())
        return r.Error(&e, Key(where, "occurrences"), "must be a list of [YEAR, AMOUNT]");
      // The clamp keeps the narrowing to int in range: a year of 200000 is held as 99999 and one
      // of -50 as -1.
      a.occurrences.push_back({static_cast<int>(std::clamp<long long>((*pair)[0].as_integer()->get(), -1, 99999)),
                               static_cast<float>((*pair)[1].value<double>().value_or(0))});
    }
    // A single pair is treated like the plain form: [[2030, 500]] ends up with type 1, year 2030
    // and amount 500, and the pair stays in the list.
    a.type = a.occurrences.size() == 1 ? 1 : 3;
    if (a.type == 1) {
      a.year = a.occurrences[0].first;
      a.amount = a.occurrences[0].second;
    }
    if (amount) return r.Error(t.get("amount"), Key(where, "amount"), "occurrences carry their own amounts");
    return {};
  }
  if (!amount) return r.Error(&t, Key(where, "amount"), "the activity needs its amount");
  a.amount = *amount;
  if (year) {
    a.type = 1;
    a.year = *year;
    return {};
  }
  if (!first || !last) return r.Error(&t, where, "an annual activity needs first and last");
  a.type = 2;
  a.first = *first;
  a.last = *last;
  return {};
}

Fail Economics(const Reader& r, const toml::table& t, const SpeciesTable& sp) {
  const toml::node* n = t.get("economics");
  if (!n) return {};
  const toml::table* et = n->as_table();
  if (!et) return r.Error(n, "economics", "must be a table");
  // The readers below leave a field as it was when its key is absent, so the plan keeps apart what
  // was written and what was not.
  PlanEconomics& e = r.plan.econ;
  const std::string w = "economics";
  if (Fail f = OnlyKnown(r, *et, w,
                         {"sawtimber_rate", "poletimber_rate", "residue_rate", "species_rates",
                          "stumpage_inflation", "cash_flow_table", "base_year", "discount_rate",
                          "general_inflation", "rate_type", "ignore_after_projection", "activity"}))
    return f;
  const char* rates[3] = {"sawtimber_rate", "poletimber_rate", "residue_rate"};
  // The position in `rates` is the index into e.stumpage, so the order of the names must not
  // change.
  for (int k = 0; k < 3; ++k)
    if (Fail f = Real(r, *et, w, rates[k], e.stumpage[k])) return f;
  if (Fail f = Real(r, *et, w, "stumpage_inflation", e.stumpageInflation)) return f;
  if (Fail f = Whole(r, *et, w, "cash_flow_table", 0, 1, e.cashFlowTable)) return f;
  if (Fail f = Whole(r, *et, w, "base_year", 1800, 99999, e.baseYear)) return f;
  if (Fail f = Real(r, *et, w, "discount_rate", e.discountRate)) return f;
  if (Fail f = Real(r, *et, w, "general_inflation", e.generalInflation)) return f;
  if (Fail f = Whole(r, *et, w, "ignore_after_projection", 0, 1, e.ignoreAfterProjection)) return f;
  std::optional<std::string> type;
  if (Fail f = Text(r, *et, w, "rate_type", type)) return f;
  if (type) {
    if (*type != "real" && *type != "nominal")
      return r.Error(et->get("rate_type"), "economics.rate_type", "must be \"real\" or \"nominal\"");
    e.nominal = *type == "nominal";
  }
  if (const toml::node* sr = et->get("species_rates")) {
    const toml::array* a = sr->as_array();
    if (!a) return r.Error(sr, "economics.species_rates", "must be a list of {species, sawtimber, poletimber, residue}");
    int k = 0;
    for (const toml::node& x : *a) {
      const std::string where = "economics.species_rates[" + std::to_string(++k) + "]";
      const toml::table* rt = x.as_table();
      if (!rt) return r.Error(&x, where, "must be {species = KELD, sawtimber = .., poletimber = .., residue = ..}");
      if (Fail f = OnlyKnown(r, *rt, where, {"species", "sawtimber", "poletimber", "residue"})) return f;
      SpeciesRate s;
      std::optional<int> code;
      if (Fail f = Whole(r, *rt, where, "species", -99999, 99999, code)) return f;
      if (!code) return r.Error(&x, Key(where, "species"), "names no species");
      if (FindSpecies(sp, *code) == 0)
        return r.Error(rt->get("species"), Key(where, "species"), "species " + std::to_string(*code) + " is not in the species table");
      s.keld = *code;
      const char* woods[3] = {"sawtimber", "poletimber", "residue"};
      for (int i = 0; i < 3; ++i)
        if (Fail f = Real(r, *rt, where, woods[i], s.rate[i])) return f;
      e.speciesRates.push_back(s);
    }
    // The size is compared after the entries are read, so an error inside an entry is reported
    // before the excess.
    if (e.speciesRates.size() > static_cast<std::size_t>(kSpeciesPrices))
      return r.Error(sr, "economics.species_rates", "holds at most " + std::to_string(kSpeciesPrices) + " species");
  }
  if (const toml::node* an = et->get("activity")) {
    const toml::array* a = an->as_array();
    if (!a) return r.Error(an, "economics.activity", "must be entries written [[economics.activity]]");
    int k = 0;
    for (const toml::node& x : *a) {
      const std::string where = "economics.activity[" + std::to_string(++k) + "]";
      const toml::table* at = x.as_table();
      if (!at) return r.Error(&x, where, "must be a table");
      PlanActivity act;
      if (Fail f = Activity(r, *at, where, act)) return f;
      e.activities.push_back(act);
    }
    if (e.activities.size() > static_cast<std::size_t>(kActivities))
      return r.Error(an, "economics.activity", "holds at most " + std::to_string(kActivities) + " activities");
  }
  return {};
}

// `guide = "oak"` or `"shortleaf pine"`: the guide of every stand's
// stocking figures, in place of the larger species share.
Fail GuideKey(const Reader& r, const toml::table& t) {
  // Without the key plan.guide keeps its initial value.
  std::optional<std::string> guide;
  if (Fail f = Text(r, t, "", "guide", guide)) return f;
  if (!guide) return {};
  if (*guide == "oak") r.plan.guide = kOakGuide;
  else if (*guide == "shortleaf pine") r.plan.guide = kPineGuide;
  else return r.Error(t.get("guide"), "guide", "must be \"oak\" or \"shortleaf pine\"");
  return {};
}

Fail Output(const Reader& r, const toml::table& t) {
  Plan& plan = r.plan;
  // The default is set before any early return, so a plan without an output section still gets a
  // database beside it. The three folders have no default, and an empty path means that output is
  // not wanted.
  plan.database = plan.folder / "results.sqlite";
  const toml::node* n = t.get("output");
  if (!n) return {};
  const toml::table* ot = n->as_table();
  if (!ot) return r.Error(n, "output", "must be a table");
  if (Fail f = OnlyKnown(r, *ot, "output", {"database", "csv", "printer", "charts"})) return f;
  // Runs in parallel with `keys`: the same position must name the same output in both.
  std::filesystem::path* into[] = {&plan.database, &plan.csv, &plan.printer, &plan.charts};
  const char* keys[] = {"database", "csv", "printer", "charts"};
  for (int k = 0; k < 4; ++k) {
    std::optional<std::string> v;
    if (Fail f = Text(r, *ot, "output", keys[k], v)) return f;
    if (!v) continue;
    if (v->empty()) return r.Error(ot->get(keys[k]), Key("output", keys[k]), "names no file or folder");
    *into[k] = std::filesystem::path(*v).is_absolute() ? std::filesystem::path(*v) : plan.folder / *v;
  }
  return {};
}

// Looks in the plan's folder first and in `data` second, so a file beside the plan wins over the
// installed one.
std::optional<std::filesystem::path> Beside(const std::filesystem::path& folder, const char* name,
                                            const std::filesystem::path& data) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(folder / name, ec)) return folder / name;
  // An empty `data` must be skipped, since joining it with the name would look in the current
  // directory.
  if (!data.empty() && std::filesystem::is_regular_file(data / name, ec)) return data / name;
  return std::nullopt;
}

// Fills the scratch program with the species table and with the run options if the plan's folder
// has them. The file readers report trouble by throwing ProgramExit after writing to the program's
// console, so the console text becomes the error message.
Fail SetUp(const Reader& r, const toml::table& t, Scratch& s, const std::filesystem::path& data) {
  Plan& plan = r.plan;
  std::optional<std::string> table;
  if (Fail f = Text(r, t, "", "species_table", table)) return f;
  if (table) {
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
    // Flush has to come before Said, so that the text still waiting is part of the message.
    s.con.Flush();
    return r.Error(t.get("species_table"), "species_table",
                   plan.speciesTable.string() + ": " + s.Said());
  }
  std::error_code ec;
  // Looked for in the plan's folder only, with no fallback to `data`. Without it the options keep
  // the scratch program's initial values.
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
    // getline leaves the carriage return of a CRLF file at the end of the line, and it is not part
    // of the values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Parsed only to check the line. The result is dropped and the text itself is kept in the
    // plan.
    EconSettings e;
    if (std::string what = ParseEconDefaults(line, e); !what.empty())
      return r.Error(t.get("economics"), "economics", econ->string() + " line 1: " + what);
    // The added newline also keeps the text from being empty when a file was found. ParsePlan
    // takes an empty econDefaults as no file at all.
    plan.econDefaults = line + "\n";
  }
  return {};
}

}  // namespace

// The reverse of the lookup in Step. `wood` matters only for rows that set it: E with 'B' gives
// "remove_hardwoods", while B gives "thin" whatever the wood. A pair outside the table gives
// "remove_marked".
std::string_view StepActionName(char letter, char wood) {
  for (const ActionName& a : kActions)
    if (a.letter == letter && (a.wood == 0 || a.wood == wood)) return a.name;
  return "remove_marked";
}

std::string PlanError::What() const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  s += ": ";
  if (!key.empty()) s += key + ": ";
  return s + message;
}

std::string OptionsText(const RunOptions& o) {
  std::string s;
  for (int k = 0; k < 10; ++k)
    s += (k ? " " : "") + std::string(1, static_cast<char>('A' + k)) + "=" + std::to_string(o.at(k));
  if (o.I == 3) {
    s += " class_limits=";
    // The last class is open and has no limit to print, so a userCount of 3 prints two limits.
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
  // Whatever the caller's plan held is dropped. On an error it is left partly filled, while `sp`
  // and `dev` are written only once everything has passed.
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
      // The loop's own step raises this to 1 for the first character of the next line. Tabs and
      // carriage returns are let through and count as one column each.
      col = 0;
    } else if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\r')) {
      return PlanError{file.string(), line, "",
                       "column " + std::to_string(col) + " holds a character that is not plain ASCII text"};
    }
  }
  toml::table t;
  try {
    t = toml::parse(text, file.string());
  } catch (const toml::parse_error& e) {
    return PlanError{file.string(), static_cast<int>(e.source().begin.line), "",
                     std::string(e.description())};
  }
  if (Fail f = OnlyKnown(r, t, "",
                         {"stands", "trees_csv", "stands_csv", "species_table", "options",
                          "management", "economics", "output", "guide"}))
    return f;
  // Stands and Output need only the plan's folder. SetUp must precede Imported, which needs the
  // species table, and Options, which starts from RUNOPT.DEF. Options must precede Management,
  // which checks against the final options.
  if (Fail f = GuideKey(r, t)) return f;
  if (Fail f = Stands(r, t)) return f;
  if (Fail f = Output(r, t)) return f;
  auto s = std::make_unique<Scratch>();
  if (Fail f = SetUp(r, t, *s, data)) return f;
  if (Fail f = Imported(r, t, s->p.sp)) return f;
  // Tested after both sources have been read, since a plan may take its stands from `stands`, from
  // trees_csv or from both.
  if (plan.stands.empty()) return r.Error(nullptr, "stands", "the plan names no stands");
  NameOutputs(plan);
  if (Fail f = OutputFolders(r, t)) return f;
  if (Fail f = Options(r, t, *s)) return f;
  // Option E can be on through the economics section or through the options read earlier, so the
  // merged value is tested and not the section.
  if (plan.options.E == 1 && plan.econDefaults.empty())
    return r.Error(t.get("economics"), "economics", "no ECON.DEF in the plan's folder nor installed");
  if (Fail f = Management(r, t, s->p.sp, plan.options, s->p.st.NCLASS)) return f;
  if (Fail f = Economics(r, t, s->p.sp)) return f;
  // The scratch program ends with this function, so the species table and the devices are copied
  // out for the caller.
  sp = s->p.sp;
  dev = s->p.dev;
  return {};
}

std::optional<PlanError> ReadPlan(const std::filesystem::path& file, Plan& plan, SpeciesTable& sp,
                                  Devices& dev, const std::filesystem::path& data) {
  std::string why;
  const auto text = WholeFile(file, why);
  // `why` continues the sentence begun here. There is no line to point at, so the line is 0.
  if (!text) return PlanError{file.string(), 0, "", "the plan file " + why};
  return ParsePlan(*text, file, plan, sp, dev, data);
}

}  // namespace vando
