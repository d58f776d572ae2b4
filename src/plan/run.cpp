#include "plan/run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "plan/checked_file.h"
#include "plan/database.h"
#include "plan/progress.h"
#include "plan/stand_job.h"

namespace vando {
namespace {

}  // namespace

bool ParseShard(std::string_view s, int& k, int& n) {
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos || s.find_first_not_of("0123456789/") != std::string_view::npos)
    return false;
  const char* b = s.data();
  const char* e = b + s.size();
  auto r1 = std::from_chars(b, b + slash, k);
  auto r2 = std::from_chars(b + slash + 1, e, n);
  return r1.ec == std::errc() && r1.ptr == b + slash && r2.ec == std::errc() && r2.ptr == e &&
         k >= 1 && k <= n;
}

namespace {

bool WholeArg(const std::string& s, int& v) {
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  v = std::stoi(s);
  return true;
}

// The CSV copies of the run, from the database once its stands are in:
// the copy always equals the record, however often the run was killed and
// resumed. Each file is written under a temporary name and renamed over the
// one before, so a copy is whole or the earlier one. A table without rows
// leaves no file, but empties one an earlier run of the plan wrote.
// Empty, or the file that could not be written and why.
std::string WriteCsvCopies(ResultsDatabase& db, std::int64_t runId, const std::filesystem::path& folder) {
  for (const CsvTable& t : CsvTables()) {
    const std::filesystem::path file = folder / t.file;
    const std::filesystem::path part = folder / ("." + t.file + ".part");
    std::size_t rows = 0;
    {
      CheckedFile buf;
      if (!buf.Open(part)) return "cannot write \"" + part.string() + "\": " + buf.Why();
      std::ostream out(&buf);
      rows = db.WriteCsv(runId, t, out);
      out.flush();
      if (const std::string why = buf.Close(); !why.empty()) {
        std::error_code ec;
        std::filesystem::remove(part, ec);
        return "cannot write \"" + file.string() + "\": " + why;
      }
    }
    std::error_code ec;
    if (rows == 0 && !std::filesystem::exists(file, ec)) {
      std::filesystem::remove(part, ec);
      continue;
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
      const std::string why = ec.message();
      std::filesystem::remove(part, ec);
      return "cannot write \"" + file.string() + "\": " + why;
    }
  }
  return "";
}

constexpr std::size_t kGroupRows = 20000;  // rows of the stands committed at once

// Workers project stands in any order; the writer takes their rows in the
// order of the list, so the database reads the same for any number of jobs.
class StandQueue {
 public:
  StandQueue(std::size_t n, std::size_t window) : results_(n), window_(window) {}

  // The next stand to project, or false when none is left. The worker
  // also frees rows already written, work the one writer is spared.
  bool Take(std::size_t& i) {
    std::vector<StandRows> written;
    std::unique_lock lock(m_);
    written.swap(written_rows_);
    room_.wait(lock, [&] { return next_ >= results_.size() || next_ < written_ + window_; });
    if (next_ >= results_.size()) return false;
    i = next_++;
    return true;
  }
  void Put(std::size_t i, StandRows rows) {
    {
      std::lock_guard lock(m_);
      results_[i] = std::move(rows);
    }
    ready_.notify_all();
  }
  StandRows Wait(std::size_t i) {
    std::unique_lock lock(m_);
    ready_.wait(lock, [&] { return results_[i].has_value(); });
    StandRows r = std::move(*results_[i]);
    results_[i].reset();
    written_ = i + 1;
    room_.notify_all();
    return r;
  }
  bool Ready(std::size_t i) {
    std::lock_guard lock(m_);
    return results_[i].has_value();
  }
  void Written(StandRows r) {
    std::lock_guard lock(m_);
    written_rows_.push_back(std::move(r));
  }

 private:
  std::mutex m_;
  std::condition_variable ready_, room_;
  std::vector<std::optional<StandRows>> results_;
  std::size_t window_;
  std::size_t next_ = 0, written_ = 0;
  std::vector<StandRows> written_rows_;
};

}  // namespace

int ParseRunArgs(int argc, const char* const* argv, RunArgs& a, std::ostream& out,
                 std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "vando run: " << why << ". Usage: vando run PLAN.toml [--jobs N] [--shard K/N] [--database FILE]\n";
    return 2;
  };
  for (int i = 0; i < argc; ++i) {
    const std::string s = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string v;
    if (s == "--jobs" || s == "-j") {
      if (!value(v) || !WholeArg(v, a.jobs) || a.jobs < 1) return usage("--jobs needs a number of 1 or more");
    } else if (s == "--shard") {
      if (!value(v) || !ParseShard(v, a.shard, a.shards))
        return usage("--shard needs K/N with 1 <= K <= N");
    } else if (s == "--database") {
      if (!value(a.database) || a.database.empty()) return usage("--database needs a file name");
    } else if (s == "--help" || s == "-h") {
      out << "Usage: vando run PLAN.toml [--jobs N] [--shard K/N] [--database FILE]\n"
             "Projects every stand of the plan into its database; README.md, section\n"
             "Plans, tells every key of a plan and every table of the database.\n";
      return 0;
    } else if (!s.empty() && s[0] == '-') {
      return usage("unknown option '" + s + "'");
    } else if (a.plan.empty()) {
      a.plan = s;
    } else {
      return usage("one plan at a time");
    }
  }
  if (a.plan.empty()) return usage("name the plan");
  return -1;
}

int RunPlan(const RunArgs& a, const std::filesystem::path& data, std::ostream& out,
            std::ostream& err, bool progress, const std::string& version) {
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  if (auto e = ReadPlan(a.plan, plan, sp, dev, data)) {
    err << "vando: " << e->What() << "\n";
    return 2;
  }
  std::vector<const PlanStand*> selected;
  for (std::size_t i = 0; i < plan.stands.size(); ++i)
    if (InShard(static_cast<int>(i), a.shard, a.shards)) selected.push_back(&plan.stands[i]);
  // The shards of a plan share its csv folder: each writes its copies in
  // a folder of its own there, or they would replace one another's.
  if (!plan.csv.empty() && a.shards)
    plan.csv /= "shard-" + std::to_string(a.shard) + "-of-" + std::to_string(a.shards);
  std::error_code ec;
  for (const std::filesystem::path& folder : {plan.csv, plan.printer, plan.charts})
    if (!folder.empty() && !std::filesystem::create_directories(folder, ec) && ec) {
      err << "vando: cannot make the folder \"" << folder.string() << "\": " << ec.message() << "\n";
      return 1;
    }
  const std::string dbFile = a.database.empty() ? plan.database.string() : a.database;
  int failed = 0, total = 0;
  try {
    ResultsDatabase db(dbFile);
    RunRecord record{plan.text, version, OptionsText(plan.options),
                     a.shards ? std::to_string(a.shard) + "/" + std::to_string(a.shards) : "",
                     static_cast<int>(selected.size())};
    bool resumed = false;
    const std::int64_t runId = db.BeginRun(record, resumed);
    const std::set<std::string> done = db.DoneStands(runId);
    std::vector<const PlanStand*> todo;
    for (const PlanStand* s : selected)
      if (!done.count(s->key)) todo.push_back(s);
    const int jobs = std::max(1, a.jobs ? a.jobs : static_cast<int>(std::thread::hardware_concurrency()));
    StandQueue queue(todo.size(), static_cast<std::size_t>(jobs) * 4);
    std::vector<std::thread> workers;
    for (int j = 0; j < std::min<int>(jobs, static_cast<int>(todo.size())); ++j)
      workers.emplace_back([&] {
        std::size_t i;
        while (queue.Take(i)) {
          StandRows r;
          try {
            r = ProjectPlanStand(plan, sp, dev, *todo[i]);
            TypeCells(r);
          } catch (const std::exception& e) {
            r = StandRows{};
            r.key = todo[i]->key;
            r.sourceFile = todo[i]->source;
            r.message = std::string("internal error: ") + e.what();
          }
          queue.Put(i, std::move(r));
        }
      });
    ProgressLine line(err, progress, static_cast<int>(selected.size()));
    const int doneCount = static_cast<int>(selected.size() - todo.size());
    int failedCount = db.FailedStands(runId);
    std::exception_ptr writeError;
    // Named once the status line is done with, in the stands' order.
    std::vector<std::string> charts, chartErrors;
    // Stands already projected are committed together, each whole: fewer
    // commits, the same rows in the same order.
    for (std::size_t i = 0; i < todo.size();) {
      std::vector<StandRows> group;
      std::size_t rows = 0;
      do {
        group.push_back(queue.Wait(i++));
        for (const StandRows::Table& t : group.back().tables) rows += t.rows.size();
      } while (i < todo.size() && rows < kGroupRows && queue.Ready(i));
      if (!writeError) {
        try {
          std::vector<const StandRows*> commit;
          for (const StandRows& r : group) commit.push_back(&r);
          db.Commit(runId, commit);
        } catch (...) {
          writeError = std::current_exception();
        }
      }
      for (StandRows& r : group) {
        if (!r.ok) ++failedCount;
        charts.insert(charts.end(), r.charts.begin(), r.charts.end());
        chartErrors.insert(chartErrors.end(), r.chartErrors.begin(), r.chartErrors.end());
        queue.Written(std::move(r));
      }
      line.Update(doneCount + static_cast<int>(i), failedCount);
    }
    for (std::thread& t : workers) t.join();
    line.Finish();
    for (const std::string& c : charts) out << c << "\n";
    for (const std::string& e : chartErrors) err << "vando: " << e << "\n";
    if (writeError) {
      try {
        std::rethrow_exception(writeError);
      } catch (const StandRecordedTwice&) {
        // Its transaction was rolled back: the database holds each stand once.
        err << "vando: another run of this plan is writing \"" << dbFile
            << "\" and recorded a stand this run projected; this run stops, the database is whole"
               " (run the plan again when the other is done to finish it)\n";
        return 1;
      }
    }
    db.FinishRun(runId);
    std::string csvError;
    if (!plan.csv.empty()) csvError = WriteCsvCopies(db, runId, plan.csv);
    total = static_cast<int>(selected.size());
    failed = db.FailedStands(runId);
    out << total << (total == 1 ? " stand, " : " stands, ") << failed << " failed"
        << (resumed ? " (resumed, " + std::to_string(done.size()) + " done before)" : "")
        << "; results in " << dbFile << "\n";
    if (!plan.charts.empty())
      out << charts.size() << " chart files written in " << plan.charts.string() << "\n";
    if (!chartErrors.empty())
      err << "vando: " << chartErrors.size()
          << (chartErrors.size() == 1 ? " printer copy or chart" : " printer copies or charts")
          << " could not be written (named above); the database holds every figure\n";
    if (!csvError.empty()) err << "vando: the CSV copy: " << csvError << "\n";
    if (!chartErrors.empty() || !csvError.empty()) return 1;
  } catch (const DatabaseError& e) {
    err << "vando: " << e.what() << "\n";
    return 1;
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace vando
