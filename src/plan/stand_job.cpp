#include "plan/stand_job.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <utility>

#include "charts/charts.h"
#include "driver/screens.h"
#include "econ/econ.h"
#include "guides/guides.h"
#include "plan/stocking_target.h"
#include "reports/reports.h"
#include "stand/atomic_file.h"
#include "stand/tree_file.h"
#include "stocking/stocking.h"
#include "text/format.h"
#include "text/printable.h"

namespace vando {
namespace {

// A step or answer the stand cannot take: the stand fails with this message.
struct StandFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The screen of a plan's stand: no one reads it, but its last lines say
// why a stand failed.
class ScreenTail : public std::streambuf {
 public:
  std::string Text() const { return kept_; }
  // Bytes written so far, a mark for Since.
  std::size_t Total() const { return total_; }
  // What was written after `mark`, as far as it is kept.
  std::string Since(std::size_t mark) const {
    const std::size_t first = total_ - kept_.size();
    return mark <= first ? kept_ : kept_.substr(mark - first);
  }

 protected:
  int overflow(int c) override {
    if (c != EOF) {
      const char ch = static_cast<char>(c);
      Keep(std::string_view(&ch, 1));
    }
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Keep(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }

 private:
  void Keep(std::string_view s) {
    total_ += s.size();
    kept_.append(s);
    if (kept_.size() > 2 * kKept) kept_.erase(0, kept_.size() - kKept);
  }
  static constexpr std::size_t kKept = 4096;
  std::string kept_;
  std::size_t total_ = 0;
};

// The last lines of the screen that say something, one line.
std::string LastWords(const std::string& screen, int lines) {
  std::vector<std::string> said;
  std::istringstream in(screen);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t b = line.find_first_not_of(" \r\f0123456789\x1b[;HJ");
    if (b == std::string::npos) continue;
    if (line.find("Stop - Program terminated") != std::string::npos) continue;
    if (line.find("End of keyboard input") != std::string::npos) continue;
    if (line.find_last_not_of(" \r") == b) continue;  // an answer echoed, "N"
    // What a question asked is no part of why the stand stopped.
    const std::size_t e = line.find_last_not_of(" \r");
    if (line.find("(Y/N)") != std::string::npos || line[e] == '?') {
      said.clear();
      continue;
    }
    said.push_back(line.substr(line.find_first_not_of(' '), line.find_last_not_of(" \r") -
                                                             line.find_first_not_of(' ') + 1));
  }
  std::string out;
  for (std::size_t i = said.size() > static_cast<std::size_t>(lines) ? said.size() - lines : 0;
       i < said.size(); ++i)
    out += (out.empty() ? "" : " ") + said[i];
  return out;
}

// What the dialogue wrote between an answer and the next question, as one
// line: the lines up to its first pause (what follows a pause is the next
// screen), escape sequences and empty lines left out; the question itself,
// still open, is not among them.
std::string DialogueSaid(const std::string& screen, bool afterAnswer) {
  std::string out;
  int lines = 0;
  std::size_t b = afterAnswer ? screen.find('\n') : 0;  // the rest of the answer's line
  if (b == std::string::npos) return "";
  if (afterAnswer) ++b;
  for (std::size_t e; lines < 4 && (e = screen.find('\n', b)) != std::string::npos; b = e + 1) {
    std::string line;
    for (std::size_t i = b; i < e; ++i) {
      if (screen[i] == '\x1b') {  // ESC [ digits ; ... letter
        while (i + 1 < e && !std::isalpha(static_cast<unsigned char>(screen[i + 1]))) ++i;
        ++i;
      } else if (screen[i] != '\f' && screen[i] != '\r') {
        line += screen[i];
      }
    }
    const std::string said = Trim(line);
    if (said.empty()) continue;
    if (said.rfind("Press <ENTER>", 0) == 0) break;
    out += (out.empty() ? "" : " ") + said;
    ++lines;
  }
  return out;
}

// One answer, and a part of the question it answers: an answer the
// dialogue did not ask for (it refused the one before) stops the stand.
struct Key {
  std::string text;
  std::string expect;
  std::function<std::string()> check;  // before it is given: empty, or why not
  // The answer formed when it is asked (from the stand as it is then):
  // empty, or why it cannot be.
  std::function<std::string(std::string& text)> fill;
  // Run when the next question comes, the dialogue done with this answer.
  std::function<void()> after;
};

// A check that passes: from here on a failure is the plan's, not an answer
// the dialogue refused.
const std::function<std::string()> kPlanAnswers = [] { return std::string(); };

class PlanKeys : public LineSource {
 public:
  void Add(std::string text, std::string expect, std::function<std::string()> check = nullptr,
           std::function<std::string(std::string&)> fill = nullptr) {
    keys_.push_back({std::move(text), std::move(expect), std::move(check), std::move(fill), nullptr});
  }
  // `f` runs once the dialogue has taken the last answer added and asks again.
  void AfterLast(std::function<void()> f) { keys_.back().after = std::move(f); }
  // The screen the dialogue writes on, so that a question the plan did not
  // foresee is named with what the dialogue said after the last answer.
  void Watch(Console& con, const ScreenTail& tail) {
    con_ = &con;
    tail_ = &tail;
  }
  bool Read(Answer, std::string_view shown, std::string& line) override {
    if (after_) std::exchange(after_, nullptr)();
    const std::string asked = Question(shown);
    if (con_) con_->Flush();
    const std::size_t now = tail_ ? tail_->Total() : 0;
    if (keys_.empty()) {
      failure_ = "the dialogue asked \"" + asked + "\", which the plan does not answer";
      Said();
      return false;
    }
    Key k = std::move(keys_.front());
    keys_.pop_front();
    if (!k.expect.empty() && shown.find(k.expect) == std::string_view::npos) {
      failure_ = "the dialogue asked \"" + asked + "\" where the plan answers \"" + Question(k.expect) + "\"";
      Said();
      return false;
    }
    if (k.check) {
      failure_ = k.check();
      if (!failure_.empty()) return false;
    }
    if (k.fill) {
      failure_ = k.fill(k.text);
      if (!failure_.empty()) return false;
    }
    line = k.text;
    after_ = std::move(k.after);
    answered_ = true;
    answeredAt_ = now;
    return true;
  }
  // Who the next answers are for, named in a failure.
  void For(std::string who) { who_ = std::move(who); }
  std::string Failure() const {
    if (failure_.empty()) return "";
    return who_ + failure_ + (said_.empty() ? "" : "; the screen before: " + said_);
  }

 private:
  // A question as a person reads it: no carriage control, no blanks around.
  static std::string Question(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" 01");
    if (b == std::string_view::npos) return "";
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
  }
  // The dialogue took another way than the plan's answers foresee (it
  // refused the last one, or had nothing to do with it): its words say why.
  void Said() {
    if (tail_) said_ = DialogueSaid(tail_->Since(answeredAt_), answered_);
  }
  std::deque<Key> keys_;
  std::function<void()> after_;
  std::string failure_;
  std::string said_;
  std::string who_;
  Console* con_ = nullptr;
  const ScreenTail* tail_ = nullptr;
  bool answered_ = false;        // any answer given yet
  std::size_t answeredAt_ = 0;   // the screen's length when the last one was given
};

// A number as a person would type it; the dialogue reads 10 characters.
std::string Typed(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (s.size() > 10) throw StandFailure("the value " + s + " has more digits than the dialogue reads (10 characters)");
  return s;
}
std::string Typed(int v) { return std::to_string(v); }

struct Collector : TableSink {
  StandRows& out;
  explicit Collector(StandRows& o) : out(o) {}
  void Rows(const std::string& file, const CsvRow&, const std::vector<CsvRow>& rows) override {
    out.tables.push_back({file, rows, {}});
  }
};

// The plan's answers to the questions of one stand's projection.
class PlanChoices : public StandChoices {
 public:
  PlanChoices(const Plan& plan, const PlanStand& stand, PlanKeys& keys, StandRows& out)
      : plan_(plan), stand_(stand), keys_(keys), out_(out) {}

  void ReadStand(Program& p) override {
    keys_.For("the tree list: ");
    keys_.Add("N", "");  // "see the tree list?" stands on a line of its own
    // The digest of the very bytes projected, recorded with the stand.
    std::string text;
    const std::string why = StandInput(stand_, text);
    out_.inputDigest = StandDigest(stand_, text);
    if (!stand_.refusal.empty()) throw StandFailure(stand_.refusal);
    if (!why.empty()) throw StandFailure(why);
    std::istringstream in(text);
    ReadOpenedTreeList(p, stand_.key, in);
    read_ = true;
    CheckStepYears(p);
  }
  // The stand's tree list was read whole.
  bool StandRead() const { return read_; }

  void OpenEconomics(Program& p) override {
    keys_.For("economics: ");
    SettingsKeys(p);
    keys_.Add("Z", "Z  to continue");
    EconomicsMenu(p);
  }

  // The year's steps for this stand, each when its turn comes: a step whose
  // condition does not hold is skipped, and the log says so. Without one
  // that holds the management menu is not opened.
  bool ManageNow(Program& p) override {
    Attribute(p);
    due_.clear();
    for (const PlanStep& s : plan_.steps)
      if ((s.ByCycle() ? s.AtCycle(p.st.cycle) : s.year == p.st.year) && s.For(stand_)) due_.push_back(&s);
    logFrom_ = copied_ = p.st.log.count;
    logYear_ = p.st.year;
    const std::size_t first = NextStep(p, 0);
    if (first == due_.size()) return false;
    Program* prog = &p;
    keys_.Add("", "Action?", kPlanAnswers, [this, prog, first](std::string& text) { return Dispatch(*prog, first, text); });
    return true;
  }

  bool EconomicsNow(Program& p) override {
    Attribute(p);
    if (evaluated_ || !(p.st.cycle >= p.opt.C || p.st.BATOT <= 0)) return false;
    evaluated_ = true;
    keys_.For("economics: ");
    keys_.Add(p.opt.G == 1 ? "L" : "K", "Z  to continue");
    keys_.Add("Z", "Z  to continue");
    return true;
  }
  bool RedoSequence(Program&) override { return false; }
  bool Ingrowth(Program& p) override {
    Attribute(p);
    return false;
  }
  bool ChangeOptions(Program&) override { return false; }

  // Log entries made since the last management are of its year.
  void Attribute(Program& p) {
    const ManagementLog& log = p.st.log;
    for (; copied_ < log.count && logFrom_ <= kLogLines; ++copied_) {
      const auto note = notes_.find(copied_);
      out_.log.push_back({logYear_, static_cast<int>(out_.log.size()) + 1,
                          Trim(log.line.at(copied_)) + (note != notes_.end() ? note->second : "")});
    }
    // What the plan notes of an action follows the action's own line.
    for (StandRows::LogEntry& n : separate_) {
      n.entry = static_cast<int>(out_.log.size()) + 1;
      out_.log.push_back(std::move(n));
    }
    separate_.clear();
  }

 private:
  void CheckStepYears(const Program& p) {
    const int base = p.hdr.year, B = p.opt.B, C = p.opt.C;
    for (const PlanStep& s : plan_.steps) {
      if (s.ByCycle() || !s.For(stand_)) continue;
      const int d = s.year - base;
      if (d >= 0 && d % B == 0 && d / B <= C) continue;
      throw StandFailure(s.name + ": year " + std::to_string(s.year) +
                         " is no cycle year of this stand (" + std::to_string(base) + " and every " +
                         std::to_string(B) + " years to " + std::to_string(base + B * C) + ")");
    }
  }

  std::string Who(const Program& p, const PlanStep& s) const {
    return s.name + " (" + std::string(StepActionName(s.letter, s.wood)) + " in " + std::to_string(p.st.year) + ")";
  }

  // The first of the due steps from `i` on whose condition holds, the stand
  // as it is now; the log notes each one skipped.
  std::size_t NextStep(Program& p, std::size_t i) {
    for (; i < due_.size(); ++i) {
      const PlanStep& s = *due_[i];
      if (!s.when) return i;
      const StepFigures f = FiguresOfStand(p, *s.when);
      if (s.when->Holds(f)) return i;
      Attribute(p);
      out_.log.push_back({p.st.year, static_cast<int>(out_.log.size()) + 1,
                          Who(p, s) + " skipped: " + s.when->Text() + " does not hold (" +
                              s.when->FiguresOf(f) + ")"});
    }
    return i;
  }

  // The answer to "Action?": the letter of the next step that holds, its
  // answers queued after it, or Z when none is left.
  std::string Dispatch(Program& p, std::size_t i, std::string& text) {
    Attribute(p);
    i = NextStep(p, i);
    if (i == due_.size()) {
      keys_.For("management: ");
      text = "Z";
      return "";
    }
    const PlanStep& s = *due_[i];
    keys_.For(Who(p, s) + ": ");
    stepLogCount_ = p.st.log.count;
    if (p.st.BATOT <= 0) return "no live trees are left to cut";
    if (p.st.log.count >= kLogLines)
      return "The management log is full: it holds " + std::to_string(kLogLines) + " actions.";
    text = std::string(1, s.letter);
    StepKeys(p, s);
    Program* prog = &p;
    keys_.Add("", "Action?", kPlanAnswers, [this, prog, i](std::string& t) { return Dispatch(*prog, i + 1, t); });
    return "";
  }

  // The answers of a step after its letter.
  void StepKeys(Program& p, const PlanStep& s) {
    Program* prog = &p;
    switch (s.letter) {
      case 'B':
      case 'C':
        ThinningKeys(prog, s);
        break;
      case 'D': keys_.Add(Typed(s.treeClass), "tree class to be removed"); break;
      case 'E': keys_.Add(std::string(1, s.wood), "?"); break;
      case 'F': keys_.Add(Typed(s.species), "species to be removed"); break;
      case 'G':
        keys_.Add(Typed(*s.dbhMin), "lower diameter limit");
        keys_.Add(Typed(*s.dbhMax), "upper diameter limit");
        break;
      case 'I': keys_.Add(Typed(s.percent / 100.0f), "proportion of the stand"); break;
      case 'M': keys_.Add(Typed(s.status), "status code"); break;
      default: break;
    }
  }

  // A thinning's answers after its letter. A stocking level in place of
  // the basal area is turned into one when the question comes: the same
  // thinning run on copies of the stand as it is then finds it.
  void ThinningKeys(Program* prog, const PlanStep& s) {
    std::vector<std::pair<std::string, std::string>> answers;  // text, what it answers
    auto opt = [](const std::optional<float>& v) { return v ? Typed(*v) : std::string(); };
    auto species = [&](const char* kind, const std::vector<int>& list) {
      for (int code : list) answers.push_back({Typed(code), std::string(kind) + " species #"});
      if (list.size() < 6) answers.push_back({"", std::string(kind) + " species #"});
    };
    if (s.letter == 'C') answers.push_back({Typed(s.cls), "class number"});
    answers.push_back({std::string(1, s.order), "?"});
    species("Reserved", s.reserved);
    if (s.reserved.empty()) species("Favored", s.favored);
    const std::size_t ba = answers.size();
    answers.push_back({opt(s.basalArea), "not applicable"});
    answers.push_back({opt(s.trees), "not applicable"});
    if (s.letter == 'B') {
      answers.push_back({opt(s.dbhMin), "no lower limit"});
      answers.push_back({opt(s.dbhMax), "no upper limit"});
    }
    std::vector<std::string> typed{std::string(1, s.letter)};
    for (const auto& a : answers) typed.push_back(a.first);
    const StockingLevel level{s.stocking.value_or(0), s.toBLine};
    for (std::size_t i = 0; i < answers.size(); ++i) {
      if (i != ba || !(s.stocking || s.toBLine)) {
        keys_.Add(answers[i].first, answers[i].second);
        continue;
      }
      const std::string who = Who(*prog, s);
      keys_.Add("", answers[i].second, nullptr, [this, prog, typed, ba, level, who](std::string& text) {
        std::string why, missed;
        const std::optional<float> target = StockingTarget(*prog, typed, ba + 1, level, why, &missed);
        if (target) text = TypedBasalArea(*target);
        if (!missed.empty()) separate_.push_back({prog->st.year, 0, who + ": " + missed});
        return why;
      });
    }
    // The log line names the basal area answered, a class's in a class
    // thinning: the stand's own, and its stocking, go beside it.
    if (s.stocking || s.toBLine)
      keys_.AfterLast([this, prog] {
        const ManagementLog& log = prog->st.log;
        if (log.count <= stepLogCount_) return;  // nothing was cut
        const StockingFigures f = StandStocking(*prog);
        std::string note = "; the stand is left at " + Trim(F(StandingTotals(prog->trees).ba, 9, 1)) +
                           " sq ft of basal area";
        if (f.defined)
          note += ", " + Trim(F(f.percent, 9, 1)) + " % stocking on the " + Guide(f.guide).name + " guide";
        notes_[log.count - 1] = note;
      });
  }

  void SettingsKeys(const Program& p) {
    const PlanEconomics& e = plan_.econ;
    EconSettings defaults;
    ParseEconDefaults(plan_.econDefaults.substr(0, plan_.econDefaults.find('\n')), defaults);
    const char letters[3] = {'A', 'B', 'C'};
    for (int k = 0; k < 3; ++k)
      if (e.stumpage[k]) {
        keys_.Add(std::string(1, letters[k]), "Z  to continue");
        keys_.Add(Typed(*e.stumpage[k]), "default price for");
      }
    for (const SpeciesRate& r : e.speciesRates) {
      keys_.Add("D", "Z  to continue");
      keys_.Add(Typed(r.keld), "KELD species code and press");
      for (int k = 0; k < 3; ++k)
        if (r.rate[k]) {
          keys_.Add(std::string(1, letters[k]), "enter Z to return");
          keys_.Add(Typed(*r.rate[k]), "stumpage rate and press");
        }
      keys_.Add("Z", "enter Z to return");
    }
    if (e.stumpageInflation) {
      keys_.Add("E", "Z  to continue");
      keys_.Add(Typed(*e.stumpageInflation), "inflation rate for stumpage");
    }
    if (e.cashFlowTable) {
      keys_.Add("F", "Z  to continue");
      keys_.Add(Typed(*e.cashFlowTable), "cash flow table option");
    }
    if (e.baseYear) {
      keys_.Add("G", "Z  to continue");
      keys_.Add(Typed(*e.baseYear), "base year for economic analysis");
    }
    if (e.nominal || e.discountRate || e.generalInflation) {
      const bool nominal = e.nominal ? *e.nominal : e.generalInflation ? *e.generalInflation > 0
                                                                       : defaults.generalInflation > 0;
      keys_.Add("H", "Z  to continue");
      keys_.Add(nominal ? "2" : "1", "type of rate to use");
      keys_.Add(Typed(e.discountRate.value_or(defaults.discountRate)),
                nominal ? "nominal discount rate" : "real discount rate");
      if (nominal) keys_.Add(Typed(e.generalInflation.value_or(defaults.generalInflation)), "general inflation rate");
    }
    if (e.ignoreAfterProjection) {
      keys_.Add("J", "Z  to continue");
      keys_.Add(Typed(*e.ignoreAfterProjection), "option for discounting");
    }
    if (e.activities.empty()) return;
    keys_.Add("I", "Z  to continue");
    int n = static_cast<int>(p.econ.N);
    for (const PlanActivity& a : e.activities) {
      keys_.Add(Typed(++n), "return to the Economics Menu");
      keys_.Add(a.cost ? "1" : "2", "type of activity");
      keys_.Add(a.name, "descriptive name");
      keys_.Add(Typed(a.addRate), "sign for negative values");
      keys_.Add(Typed(a.type), "type of occurrence");
      if (a.type == 1) {
        keys_.Add(Typed(a.year), "year of occurrence");
        keys_.Add(Typed(a.amount), "cash flow in base year dollars");
      } else if (a.type == 2) {
        keys_.Add(Typed(a.first), "first occurs");
        keys_.Add(Typed(a.last), "last occurs");
        keys_.Add(Typed(a.amount), "cash flow in base year dollars");
      } else {
        keys_.Add(Typed(static_cast<int>(a.occurrences.size())), "number of times");
        for (const auto& [year, amount] : a.occurrences) {
          keys_.Add(Typed(year), "year of occurrence");
          keys_.Add(Typed(amount), "cash flow in base year dollars");
        }
      }
    }
    keys_.Add("0", "return to the Economics Menu");
  }

  const Plan& plan_;
  const PlanStand& stand_;
  PlanKeys& keys_;
  StandRows& out_;
  bool evaluated_ = false;
  bool read_ = false;
  int stepLogCount_ = 0;           // log entries before the step being answered
  std::map<int, std::string> notes_;  // by log entry: what the plan adds to its line
  int logFrom_ = kLogLines + 1;  // no management yet
  int logYear_ = 0;
  int copied_ = 0;  // lines of the program's management log in out_.log
  std::vector<const PlanStep*> due_;  // the steps of this year's management
  std::vector<StandRows::LogEntry> separate_;  // the plan's own entries after the action's line
};

// Marks a charts folder as the run's own: only such a folder is ever
// replaced or removed.
constexpr const char* kChartsMark = ".vando-charts";

bool OwnFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) &&
         std::filesystem::is_regular_file(folder / kChartsMark, ec);
}

constexpr std::size_t kNameMax = 255;  // bytes of one file name on Linux's file systems

// A fresh folder to draw a stand's charts in, beside where they go; one a
// killed run left is the run's own and drawn afresh. A name too long to
// take ".drawing" is drawn under its digest. Empty, with `why`, when none
// can be made: the stand's charts are not drawn, its figures stand.
std::filesystem::path DrawingFolder(const std::filesystem::path& target, std::string& why) {
  const std::string name = target.filename().string();
  const std::string drawing = "." + name + ".drawing";
  const std::filesystem::path folder =
      target.parent_path() / (drawing.size() <= kNameMax ? drawing : "." + InputDigest(name) + ".drawing");
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  // A link there is removed, never followed; a folder only when it is the run's own.
  std::error_code there;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(folder, there)) || OwnFolder(folder))
    std::filesystem::remove_all(folder, ec);
  if (ec || !std::filesystem::create_directory(folder, ec) || ec) {
    why = "cannot make the folder \"" + folder.string() + "\": " +
          (ec ? ec.message() : "something of that name is there and was not made by vando run");
    return {};
  }
  if (const int e = WriteNewFile(folder / kChartsMark, "charts drawn by vando run\n"); e != 0) {
    why = "cannot write \"" + (folder / kChartsMark).string() + "\": " + std::strerror(e);
    std::filesystem::remove_all(folder, ec);
    return {};
  }
  return folder;
}

// The drawn folder in the place of the stand's charts: an earlier one of
// the run's own, or a link (not what it points at), is replaced, anything
// else is left alone.
std::string PutInPlace(const std::filesystem::path& drawn, const std::filesystem::path& target) {
  std::error_code ec;
  const std::filesystem::file_status there = std::filesystem::symlink_status(target, ec);
  if (std::filesystem::exists(there)) {
    if (!std::filesystem::is_symlink(there) && !OwnFolder(target))
      return "\"" + target.string() + "\" is there and was not made by vando run; the charts stay in \"" +
             drawn.string() + "\"";
    std::filesystem::remove_all(target, ec);
    if (ec) return "cannot replace \"" + target.string() + "\": " + ec.message();
  }
  std::filesystem::rename(drawn, target, ec);
  if (ec) return "cannot rename \"" + drawn.string() + "\" to \"" + target.string() + "\": " + ec.message();
  return "";
}

// Both stocking guides with the stand's whole course, as letter K of the
// management menu draws them, into the stand's own folder.
void Charts(Program& p, PlanKeys& keys, const std::filesystem::path& folder, std::vector<std::string>& errors) {
  keys.For("charts: ");
  for (const char* guide : {"1", "2"}) {
    keys.Add(guide, "1 TO 3");
    keys.Add("1", "screen and printer");
    keys.Add("", "");  // the chart stays until ENTER
  }
  keys.Add("3", "1 TO 3");
  ShowStockingGuides(p, folder);
  // The guides' pictures are drawn by the dialogue's code, which only says
  // on the screen when one cannot be saved.
  for (const char* stem : {"oak-guide-", "pine-guide-"}) {
    const std::filesystem::path f = folder / (stem + std::to_string(p.st.year) + ".png");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(f, ec) || std::filesystem::file_size(f, ec) == 0 || ec)
      errors.push_back("cannot write the chart \"" + f.string() + "\"");
  }
}

// Draws the stand's charts into a drawing folder and puts it in place when
// every chart was written; a chart that cannot be written is named in
// `out.chartErrors` and the folder stays aside, to be drawn again.
void DrawCharts(Program& p, PlanKeys& keys, const Plan& plan, const PlanStand& stand, StandRows& out) {
  const std::filesystem::path target = plan.charts / stand.name;
  std::string why;
  const std::filesystem::path folder = DrawingFolder(target, why);
  if (folder.empty()) {
    out.chartErrors.push_back(why);
    return;
  }
  const std::size_t errorsBefore = out.chartErrors.size();
  Charts(p, keys, folder, out.chartErrors);
  const std::string written = " Chart written: ";
  // Named after the stand: every stand of a plan has its own name.
  const std::string name = std::filesystem::path(stand.name).stem().string();
  std::vector<std::string> files;
  for (const std::string& line : WriteStandCharts(p, folder, name))
    if (line.rfind(written, 0) == 0) {
      files.push_back(line.substr(written.size()));
    } else {
      out.chartErrors.push_back(line.substr(1));
    }
  std::string moved = "not all written";
  if (out.chartErrors.size() == errorsBefore) {
    moved = PutInPlace(folder, target);
    if (!moved.empty()) out.chartErrors.push_back(moved);
  }
  for (const std::string& f : files)
    out.charts.push_back("Chart written: " + ((moved.empty() ? target : folder) / f).string());
}

}  // namespace

std::string StandInput(const PlanStand& stand, std::string& text) {
  if (stand.imported) {
    text = stand.refusal.empty() ? stand.text : "refused by the import: " + stand.refusal;
    return "";
  }
  std::ifstream in(stand.file, std::ios::binary);
  if (!in) {
    text = "cannot be read";
    return "cannot open \"" + stand.file.string() + "\": " + std::strerror(errno);
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return "";
}

std::string StandDigest(const PlanStand& stand, const std::string& text) {
  if (!stand.imported) return InputDigest(text);  // the plan's text gives the rest
  std::string of = text + "\nacres " + (stand.acres ? Shortest(*stand.acres) : "none") + "\ngroups";
  for (const std::string& g : stand.groups) of += " " + g;
  return InputDigest(of + "\nguide " + std::to_string(stand.guide) + "\n");
}

bool ChartsInPlace(const Plan& plan, const PlanStand& stand) { return OwnFolder(plan.charts / stand.name); }

namespace {

std::filesystem::path PrinterCopy(const Plan& plan, const PlanStand& stand) {
  return plan.printer / (stand.name + ".LPT1");
}

}  // namespace

bool PrinterCopyInPlace(const Plan& plan, const PlanStand& stand) {
  std::error_code ec;
  return std::filesystem::is_regular_file(PrinterCopy(plan, stand), ec);
}

StandRows ProjectPlanStand(const Plan& plan, const SpeciesTable& sp, const Devices& dev,
                           const PlanStand& stand, bool outputsOnly) {
  const auto start = std::chrono::steady_clock::now();
  StandRows out;
  out.key = stand.key;
  out.sourceFile = stand.source;
  out.outputsOnly = outputsOnly;
  ScreenTail tail;
  std::ostream screen(&tail);
  std::istringstream noKeys;
  Console con(noKeys, screen, false);
  con.SetKeyboardIsFile(true);
  con.SetPausesWait(false);
  PlanKeys keys;
  keys.Watch(con, tail);
  con.AttachLineSource(&keys);
  FileReplacement printerFile;
  std::ostream printer(&printerFile);
  const std::filesystem::path printerName =
      plan.printer.empty() || (outputsOnly && PrinterCopyInPlace(plan, stand)) ? std::filesystem::path()
                                                                                 : PrinterCopy(plan, stand);
  if (!printerName.empty()) {
    printerFile.Begin(printerName);
    con.AttachPrinter(&printer);
  }
  auto p = std::make_unique<Program>(con);
  p->sp = sp;
  p->dev = dev;
  p->opt = plan.options;
  SetClassesInUse(*p);
  std::string econDefaults = plan.econDefaults;
  p->econDefaults = &econDefaults;
  p->marks.graphicsAsked = true;  // stocking guides are not drawn
  p->guideChoice = stand.guide;
  Collector rows(out);
  p->csv = true;
  p->csvTotalsOnly = !plan.classRows;
  p->tables = &rows;
  PlanChoices choices(plan, stand, keys, out);
  try {
    ProjectStand(*p, choices);
    choices.Attribute(*p);
    // As the dialogue does when the user runs again.
    con.ClearScreen();
    ShowProjectionSummary(*p);
    // Its figures are whole: a chart that cannot be drawn does not undo them.
    out.ok = true;
    if (!plan.charts.empty() && (!outputsOnly || !ChartsInPlace(plan, stand))) DrawCharts(*p, keys, plan, stand, out);
  } catch (const ProgramExit&) {
    con.Flush();
    out.message = keys.Failure().empty() ? LastWords(tail.Text(), 3) : keys.Failure();
  } catch (const StandFailure& f) {
    out.message = f.what();
  }
  // A stand file may be any file: no control character of it reaches the
  // database as it is.
  out.message = Escaped(out.message);
  if (!printerName.empty()) {
    printer.flush();
    if (const int e = printerFile.Commit(); e != 0)
      out.chartErrors.push_back("cannot write the printer copy \"" + printerName.string() + "\": " +
                                std::strerror(e));
  }
  // The header of a file that does not read as a tree list says nothing of
  // a stand (and the file may be anything).
  if (choices.StandRead()) {
    out.property = Trim(p->hdr.property);
    // An imported stand's whole id, not the 8 characters its tree list holds.
    out.stand = stand.imported ? stand.key : Trim(p->hdr.stand);
  }
  out.acres = stand.acres;
  for (const std::string& g : stand.groups) out.groups += (out.groups.empty() ? "" : " ") + g;
  if (!out.ok) {
    out.tables.clear();
    out.log.clear();
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

}  // namespace vando
