#include "plan/run.h"

#include <fnmatch.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "plan/database.h"
#include "plan/progress.h"
#include "plan/stand_job.h"
#include "stand/atomic_file.h"
#include "text/printable.h"

namespace vando {

// Both numbers must be read to their last character: "1/2/3" passes the digit test, but the second
// parse stops at the second slash and the text is refused. An empty side or a number too large for
// int fails through the error code. k and n may already have changed when the result is false.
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
  // At most six digits, 999999, so std::stoi can neither overflow nor throw. A sign or a blank is
  // refused, and v then keeps its value.
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  v = std::stoi(s);
  return true;
}

// The CPUs this process may run on (taskset, a Slurm allocation), not the
// machine's.
int CpusToUse() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const auto ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca.lexically_normal() == cb.lexically_normal();
}

// `inner` is `folder` or inside it.
bool Within(const std::filesystem::path& inner, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto ci = std::filesystem::weakly_canonical(inner, ec).lexically_normal();
  if (ec) return false;
  auto cf = std::filesystem::weakly_canonical(folder, ec).lexically_normal();
  if (ec) return false;
  if (!cf.has_filename()) cf = cf.parent_path();
  const auto rel = ci.lexically_relative(cf);
  return !rel.empty() && *rel.begin() != "..";
}

// Why the database may not be at `db`: an input of the plan, inside one of
// its output folders, or a name its stand patterns match (with its -wal and
// -shm beside it); empty when it may.
std::string DatabasePlace(const Plan& plan, const std::filesystem::path& planFile,
                          const std::filesystem::path& db) {
  // The inputs are files that exist: a database not there yet is none of
  // them, and one that is there is one of them when it is the same file.
  struct stat dbFile {};
  if (::stat(db.c_str(), &dbFile) == 0) {
    auto same = [&](const std::filesystem::path& f) {
      struct stat in {};
      return !f.empty() && ::stat(f.c_str(), &in) == 0 && in.st_dev == dbFile.st_dev && in.st_ino == dbFile.st_ino;
    };
    const std::pair<const std::filesystem::path*, const char*> inputs[] = {
        {&planFile, "the plan"}, {&plan.speciesTable, "the species table"},
        {&plan.speciesNames, "the species names table"}, {&plan.runOptions, "RUNOPT.DEF"},
        {&plan.econFile, "ECON.DEF"}, {&plan.standsCsv, "stands_csv"}};
    for (const auto& [file, what] : inputs)
      if (same(*file)) return std::string("is ") + what + ", an input of the plan";
    for (const PlanStand& s : plan.stands)
      if (same(s.file)) return "is the stand file \"" + s.source + "\", an input of the plan";
  }
  const std::pair<const std::filesystem::path*, const char*> outs[] = {
      {&plan.csv, "csv"}, {&plan.printer, "printer"}, {&plan.charts, "charts"}};
  for (const auto& [folder, key] : outs)
    if (!folder->empty() && Within(db, *folder))
      return std::string("is inside the folder of output.") + key + ", where the run writes its own files";
  for (const std::filesystem::path& entry : plan.standEntries) {
    if (!SamePath(db.parent_path().empty() ? "." : db.parent_path(), entry.parent_path())) continue;
    const std::string leaf = entry.filename().string();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      if (fnmatch(leaf.c_str(), (db.filename().string() + suffix).c_str(), FNM_PERIOD) == 0)
        return "matches the plan's stands \"" + entry.filename().string() +
               "\": it (or its -wal or -shm file) would be read as a stand";
  }
  return "";
}

}  // namespace

RunInputs InputsOf(const Plan& plan, const std::vector<const PlanStand*>& stands) {
  RunInputs in;
  auto digest = [](const std::filesystem::path& f) {
    std::ifstream file(f, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return InputDigest(bytes.str());
  };
  if (!plan.runOptions.empty()) in.runOptions = digest(plan.runOptions);
  in.econ = InputDigest(plan.econDefaults);
  // The names a plan gives species by are the species table's too.
  in.speciesTable = digest(plan.speciesTable);
  if (!plan.speciesNames.empty()) in.speciesTable += " " + digest(plan.speciesNames);
  for (const PlanStand* s : stands) {
    std::string text;
    StandInput(*s, text);
    in.stands[s->key] = StandDigest(*s, text);
  }
  return in;
}

namespace {

// The CSV copies of the run, from the database once its stands are in:
// the copy always equals the record, however often the run was killed and
// resumed. Each file is written under a temporary name and renamed over the
// one before, so a copy is whole or the earlier one. A table without rows
// leaves no file, but empties one an earlier run of the plan wrote.
// Empty, or the file that could not be written and why.
std::string WriteCsvCopies(ResultsDatabase& db, std::int64_t runId, const std::filesystem::path& folder) {
  std::vector<std::pair<CsvTable, bool>> copies;  // the table, whether its rows are a stand's
  for (const CsvTable& t : CsvTables()) copies.push_back({t, true});
  for (const CsvTable& t : TractTables()) copies.push_back({t, false});
  for (const auto& [t, ofStand] : copies) {
    const std::filesystem::path file = folder / t.file;
    FileReplacement copy;
    copy.Begin(file);
    std::ostream out(&copy);
    const std::size_t rows = db.WriteCsv(runId, t, out, ofStand);
    std::error_code ec;
    if (rows == 0 && !std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
      copy.Abandon();
      continue;
    }
    if (const int e = copy.Commit(); e != 0)
      return "cannot write \"" + file.string() + "\": " + std::strerror(e);
  }
  return "";
}

constexpr std::size_t kBlockStands = 16;  // stands of a block at most
constexpr std::size_t kBatchStands = 64;  // of one transaction, when blocks wait for the writer

// Consecutive stands of the list projected by one worker: their rows in a
// database image the worker built, the rest of their results (outcome,
// charts, messages) beside it.
struct Block {
  std::vector<StandRows> stands;  // their tables and log are in the image
  StandImage image;
  std::string error;  // the block could not be built
};

// Workers build blocks in any order; the writer takes them in the order of
// the list, so the database reads the same for any number of jobs. Blocks
// grow from one stand and shrink as the list runs out, so that the workers
// end together.
class BlockQueue {
 public:
  BlockQueue(std::size_t stands, std::size_t jobs) : stands_(stands), jobs_(std::max<std::size_t>(jobs, 1)) {}

  // The next block, stands [begin, end) of the list, or false when none is
  // left or the run stops.
  bool Take(std::size_t& index, std::size_t& begin, std::size_t& end) {
    std::unique_lock lock(m_);
    room_.wait(lock, [&] { return stopped_ || next_ >= stands_ || results_.size() < written_ + 2 * jobs_; });
    if (stopped_ || next_ >= stands_) return false;
    // The first blocks are small, so that stands are recorded from the start.
    const std::size_t growing = results_.size() < 5 ? std::size_t{1} << results_.size() : kBlockStands;
    const std::size_t size =
        std::clamp<std::size_t>(std::min((stands_ - next_) / (4 * jobs_), growing), 1, kBlockStands);
    index = results_.size();
    begin = next_;
    end = next_ = begin + size;
    results_.emplace_back();
    return true;
  }
  void Put(std::size_t i, Block b) {
    {
      std::lock_guard lock(m_);
      results_[i] = std::move(b);
    }
    ready_.notify_all();
  }
  // Block i, or none when the run stops first.
  std::optional<Block> Wait(std::size_t i) {
    std::unique_lock lock(m_);
    ready_.wait(lock, [&] { return stopped_ || (i < results_.size() && results_[i].has_value()); });
    return TakeBlock(lock, i);
  }
  // Block i when it is built already, else none.
  std::optional<Block> Ready(std::size_t i) {
    std::unique_lock lock(m_);
    if (!(i < results_.size() && results_[i].has_value())) return std::nullopt;
    return TakeBlock(lock, i);
  }
  // No block is taken after this; the workers end with the block in hand.
  void Stop() {
    {
      std::lock_guard lock(m_);
      stopped_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
  }

 private:
  std::optional<Block> TakeBlock(std::unique_lock<std::mutex>&, std::size_t i) {
    if (stopped_) return std::nullopt;
    Block b = std::move(*results_[i]);
    results_[i].reset();
    written_ = i + 1;
    room_.notify_all();
    return b;
  }

  std::mutex m_;
  std::condition_variable ready_, room_;
  std::deque<std::optional<Block>> results_;
  std::size_t stands_, jobs_;
  std::size_t next_ = 0, written_ = 0;
  bool stopped_ = false;
};

// SIGINT and SIGTERM while the run works: taken by a thread of their own
// (blocked in every other), which stops the queue; the writer then says the
// run was interrupted. The signals' old handling comes back at the end.
class Interruption {
 public:
  explicit Interruption(BlockQueue& queue) {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
    watcher_ = std::thread([this, &queue] {
      int sig = 0;
      while (sigwait(&set_, &sig) == 0 && !over_) {
        signal_ = sig;
        queue.Stop();
        return;
      }
    });
  }
  ~Interruption() {
    over_ = true;
    if (signal_ == 0) pthread_kill(watcher_.native_handle(), SIGTERM);  // wakes it
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  // The signal that came, or 0.
  int Signal() const { return signal_; }

 private:
  sigset_t set_, old_;
  std::atomic<bool> over_{false};
  std::atomic<int> signal_{0};
  std::thread watcher_;
};

}  // namespace

constexpr int kMaxJobs = 1024;  // threads, each with a program state of its own
constexpr const char* kRunUsage =
    "Usage: vando run PLAN.toml [--jobs N] [--shard K/N] [--database FILE] [--restart]";

int ParseRunArgs(int argc, const char* const* argv, RunArgs& a, std::ostream& out,
                 std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "vando run: " << why << ". " << kRunUsage << "\n";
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
      if (!value(v) || !WholeArg(v, a.jobs) || a.jobs < 1 || a.jobs > kMaxJobs)
        return usage("--jobs needs a number from 1 to " + std::to_string(kMaxJobs));
    } else if (s == "--shard") {
      if (!value(v) || !ParseShard(v, a.shard, a.shards))
        return usage("--shard needs K/N with 1 <= K <= N");
    } else if (s == "--database") {
      if (!value(a.database) || a.database.empty()) return usage("--database needs a file name");
    } else if (s == "--restart") {
      a.restart = true;
    } else if (s == "--help" || s == "-h") {
      out << kRunUsage << "\n"
             "Projects every stand of the plan into its database. The same command\n"
             "again resumes the run; a run whose inputs (RUNOPT.DEF, ECON.DEF, the\n"
             "species table, a stand's tree list) changed since it began is refused\n"
             "unless --restart is given, which deletes the run's rows and projects\n"
             "every stand anew under a new run id. --jobs: default, the CPUs this\n"
             "process may use. README.md, section Plans, tells every key of a plan\n"
             "and every table of the database.\n";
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

namespace {

// A stand to project, or one recorded before to write its charts or
// printer copy again.
struct Job {
  const PlanStand* stand;
  bool outputsOnly;
};

// The stands of the run that the database does not hold, and those it
// holds as ok whose charts or printer copy are not in place, in the order
// of the list.
std::vector<Job> JobsToDo(const Plan& plan, const std::vector<const PlanStand*>& selected,
                          const std::map<std::string, bool>& done) {
  std::vector<Job> jobs;
  for (const PlanStand* s : selected) {
    const auto d = done.find(s->key);
    if (d == done.end())
      jobs.push_back({s, false});
    else if (d->second && ((!plan.charts.empty() && !ChartsInPlace(plan, *s)) ||
                           (!plan.printer.empty() && !PrinterCopyInPlace(plan, *s))))
      jobs.push_back({s, true});
  }
  return jobs;
}

std::string Stands(std::size_t n) { return std::to_string(n) + (n == 1 ? " stand" : " stands"); }

}  // namespace

int RunPlan(const RunArgs& a, const std::filesystem::path& data, std::ostream& out,
            std::ostream& err, bool progress, const std::string& version) {
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  if (auto e = ReadPlan(a.plan, plan, sp, dev, data)) {
    err << "vando: " << e->What() << "\n";
    return 2;
  }
  const std::string dbFile = a.database.empty() ? plan.database.string() : a.database;
  if (const std::string why = DatabasePlace(plan, a.plan, dbFile); !why.empty()) {
    err << "vando: the database \"" << dbFile << "\" " << why << "; name a file of its own\n";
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
  // What a killed run left half written is no copy.
  for (const std::filesystem::path& folder : {plan.csv, plan.printer})
    if (!folder.empty()) RemoveStaleTemporaries(folder);
  int failed = 0, total = 0;
  try {
    ResultsDatabase db(dbFile);
    RunRecord record{plan.text, version, OptionsText(plan.options),
                     a.shards ? std::to_string(a.shard) + "/" + std::to_string(a.shards) : "",
                     static_cast<int>(selected.size()),
                     std::filesystem::absolute(a.plan).lexically_normal().string(),
                     InputsOf(plan, {})};
    // A stand's tree list is read for its digest when a resume asks for it:
    // the stands it projects record theirs as they are read.
    std::map<std::string, const PlanStand*> byKey;
    for (const PlanStand* s : selected) byKey.emplace(s->key, s);
    record.inputs.digestOf = [&byKey](const std::string& key) {
      const auto it = byKey.find(key);
      if (it == byKey.end()) return std::string();
      std::string text;
      StandInput(*it->second, text);
      return StandDigest(*it->second, text);
    };
    bool resumed = false;
    const std::int64_t runId = db.BeginRun(record, resumed, a.restart);
    const std::map<std::string, bool> done = db.DoneStands(runId);
    db.CheckpointAlongside();
    const std::vector<Job> todo = JobsToDo(plan, selected, done);
    const int jobs = std::min(a.jobs ? a.jobs : CpusToUse(), static_cast<int>(todo.size()));
    // Blocks ahead of the writer, held in memory: twice the workers keep
    // it fed without holding a whole run of rows.
    BlockQueue queue(todo.size(), static_cast<std::size_t>(jobs));
    Interruption interruption(queue);
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
      workers.emplace_back([&] {
        std::optional<ResultsDatabase> rows;  // this worker's blocks, in memory
        std::size_t b, begin, end;
        while (queue.Take(b, begin, end)) {
          Block out;
          try {
            if (!rows) rows.emplace(ResultsDatabase::InMemory{});
            for (std::size_t i = begin; i < end; ++i) {
              StandRows r;
              try {
                r = ProjectPlanStand(plan, sp, dev, *todo[i].stand, todo[i].outputsOnly);
                TypeCells(r);
              } catch (const std::exception& e) {
                r = StandRows{};
                r.key = todo[i].stand->key;
                r.sourceFile = todo[i].stand->source;
                r.outputsOnly = todo[i].outputsOnly;
                r.message = std::string("internal error: ") + e.what();
              }
              if (!r.outputsOnly) rows->Add(runId, r);
              r.tables.clear();
              r.log.clear();
              out.stands.push_back(std::move(r));
            }
            out.image = rows->TakeImage();
          } catch (const DatabaseError& e) {
            out.error = e.what();
            rows.reset();
          }
          queue.Put(b, std::move(out));
        }
      });
    ProgressLine line(err, progress, static_cast<int>(selected.size()));
    const int doneBefore = static_cast<int>(done.size());
    int recorded = 0;  // stands this run committed
    int failedCount = db.FailedStands(runId);
    std::exception_ptr writeError;
    // Named once the status line is done with, in the stands' order.
    std::vector<std::string> charts, chartErrors;
    // Each block is committed whole, its stands each whole, in the list's
    // order; the blocks built while the writer was busy go together in one
    // transaction. The first commit that fails stops the workers: nothing
    // more is projected or drawn in vain.
    std::size_t taken = 0, next = 0;
    while (taken < todo.size()) {
      std::vector<Block> batch;
      for (std::size_t stands = 0; batch.size() < ResultsDatabase::kImagesPerCommit && stands < kBatchStands;) {
        std::optional<Block> block = batch.empty() ? queue.Wait(next) : queue.Ready(next);
        if (!block) break;
        ++next;
        stands += block->stands.size();
        batch.push_back(std::move(*block));
      }
      if (batch.empty()) break;
      std::size_t whole = 0;  // the blocks before the first a worker could not build
      while (whole < batch.size() && batch[whole].error.empty()) ++whole;
      std::exception_ptr failure;
      try {
        std::vector<StandImage> images;
        for (std::size_t k = 0; k < whole; ++k) images.push_back(std::move(batch[k].image));
        if (!images.empty()) db.CommitImages(runId, std::move(images));
      } catch (...) {
        failure = std::current_exception();
      }
      for (std::size_t k = 0; !failure && k < whole; ++k) {
        taken += batch[k].stands.size();
        for (const StandRows& r : batch[k].stands) {
          if (!r.outputsOnly) {
            ++recorded;
            if (!r.ok) ++failedCount;
          }
          charts.insert(charts.end(), r.charts.begin(), r.charts.end());
          chartErrors.insert(chartErrors.end(), r.chartErrors.begin(), r.chartErrors.end());
        }
      }
      if (failure || whole < batch.size()) {
        writeError = failure ? failure : std::make_exception_ptr(DatabaseError(batch[whole].error));
        queue.Stop();
        break;
      }
      line.Update(doneBefore + recorded, failedCount);
    }
    for (std::thread& t : workers) t.join();
    line.Finish();
    // A stand file's name may hold anything: shown escaped on the terminal.
    for (const std::string& c : charts) out << Escaped(c) << "\n";
    for (const std::string& e : chartErrors) err << "vando: " << Escaped(e) << "\n";
    const std::string held = Stands(static_cast<std::size_t>(doneBefore + recorded)) + " of " +
                             std::to_string(selected.size()) + " recorded whole";
    if (writeError) {
      try {
        std::rethrow_exception(writeError);
      } catch (const StandRecordedTwice&) {
        // Its transaction was rolled back: the database holds each stand once.
        err << "vando: another run of this plan is writing \"" << dbFile
            << "\" and recorded a stand this run projected; this run stops, the database is whole"
               " (run the plan again when the other is done to finish it)\n";
      } catch (const DatabaseError& e) {
        err << "vando: " << e.what() << "\nvando: the run stopped at the first stands it could not record ("
            << held << "); mend the cause and run the same command again to resume\n";
      }
      return 1;
    }
    if (const int sig = interruption.Signal()) {
      err << "vando: the run was interrupted (" << (sig == SIGINT ? "SIGINT" : "SIGTERM") << "), "
          << held << " in \"" << dbFile << "\"; run the same command again to resume\n";
      return 128 + sig;
    }
    db.FinishRun(runId);
    std::string csvError;
    if (!plan.csv.empty()) csvError = WriteCsvCopies(db, runId, plan.csv);
    total = static_cast<int>(selected.size());
    failed = db.FailedStands(runId);
    out << total << (total == 1 ? " stand, " : " stands, ") << failed << " failed"
        << (resumed ? " (resumed, " + std::to_string(doneBefore) + " done before)" : "")
        << "; results in " << dbFile << "\n";
    if (!plan.charts.empty())
      out << charts.size() << " chart files written in " << plan.charts.string() << "\n";
    if (!chartErrors.empty())
      err << "vando: " << chartErrors.size()
          << (chartErrors.size() == 1 ? " printer copy or chart" : " printer copies or charts")
          << " could not be written (named above); the database holds every figure, and the plan"
             " run again writes the missing ones\n";
    if (!csvError.empty()) err << "vando: the CSV copy: " << csvError << "\n";
    if (!chartErrors.empty() || !csvError.empty()) return 1;
  } catch (const NotOurDatabase& e) {
    err << "vando: " << e.what() << "\n";
    return 2;
  } catch (const InputsChanged& e) {
    err << "vando: " << e.what() << "\n";
    return 2;
  } catch (const DatabaseError& e) {
    err << "vando: " << e.what() << "\n";
    return 1;
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace vando
