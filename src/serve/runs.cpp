// Runs started from the page: `vando run PLAN` in a child process, the very
// command a forester types; its progress read from its database while it
// writes (write-ahead log), its end told by its exit status and its words.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "plan/database.h"
#include "plan/plan.h"
#include "plan/plan_fields.h"
#include "serve/json.h"
#include "serve/paths.h"
#include "serve/plans.h"
#include "serve/results.h"
#include "serve/runs.h"
#include "serve/site.h"

namespace vando {
namespace fs = std::filesystem;
namespace {

long long Now() { return static_cast<long long>(std::time(nullptr)); }

// "2024-05-01T10:00:00Z" as seconds since the epoch; 0 when it is not one.
long long UtcSeconds(const std::string& iso) {
  std::tm tm{};
  if (!strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) return 0;
  // timegm takes the fields as UTC where mktime would apply the machine's time zone. The example
  // above gives 1714557600, which can be compared with a file's modification time.
  return static_cast<long long>(timegm(&tm));
}

long long FileSeconds(const fs::path& f) {
  struct stat st {};
  // A file that cannot be examined counts as 0, which is not later than any real start.
  return stat(f.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtim.tv_sec) : 0;
}

// The child: `vando run PLAN`, its words into `log`, nothing of the server's open.
int Spawn(const std::string& exe, const fs::path& plan, const fs::path& log) {
  // A shared temporary folder: made new, never a file or link found there.
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // Descriptors 1 and 2 both go to the log, so output and errors keep the order they were
    // written in. The copies dup2 makes do not inherit close-on-exec and so outlive execl, unlike
    // out itself.
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // After the dup2 calls, because in and out are normally among the descriptors closed here. A
    // listening socket left open would be held by the child for as long as it runs.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // ServeCommand blocks SIGTERM, and a blocked mask passes through both fork and exec. Without
    // this reset the SIGTERM of a cancel would stay pending and the run would go on.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl(exe.c_str(), exe.c_str(), "run", plan.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl failed. _exit skips the exit handlers and buffered streams copied
    // from the server; the watcher then records 127 as the run's status.
    _exit(127);
  }
  // The child has its own copy. A failed fork returns -1 from here like a failed open, so the
  // caller has one test for both.
  close(out);
  return pid;
}

// The plan as it reads now: its database and its inputs; an error when it
// does not read.
struct PlanNow {
  std::optional<PlanError> error;
  Plan plan;
  std::string digest;
};

// The digest is that of the text as it stands now, and it is what ties a plan to its rows in the
// database. It is computed even when the plan did not read, so callers look at error first.
PlanNow ReadPlanNow(Site& site, const fs::path& file) {
  PlanNow n;
  std::string why;
  if (const auto text = planread::WholeFile(file, why))
    n.error = ServedPlan(site, file, *text, n.plan);
  else
    n.error = PlanError{file.string(), 0, "", "the plan file " + why};
  n.digest = PlanDigest(n.plan.text);
  return n;
}

// A plan's runs are kept under its name in the folder, however a request
// spells it ("./p.toml" is "p.toml"); under the name as given when it names
// no plan of the folder.
std::string PlanKey(const Site& site, const std::optional<fs::path>& file, const std::string& asked) {
  return file ? RelativeName(site.root, *file) : asked;
}

}  // namespace

std::string StaleBecause(const Plan& plan, const fs::path& planFile, const std::set<std::string>& keysRun,
                         long long started) {
  std::set<std::string> keysNow;
  for (const PlanStand& s : plan.stands) keysNow.insert(s.key);
  // Compared as sets, so the order of the stands does not matter but an added or removed one does:
  // a plan of A, B and C is stale against a run of A and B. Files are not looked at in that case.
  if (keysNow != keysRun) return "the plan's stands are not those it ran";
  std::vector<fs::path> inputs = {planFile, plan.speciesTable, plan.runOptions, plan.folder / "ECON.DEF"};
  for (const PlanStand& s : plan.stands) inputs.push_back(s.file);
  for (const fs::path& f : inputs) {
    std::error_code ec;
    // An input that is not named or not there is passed over, so a folder without ECON.DEF does
    // not make a run stale.
    if (f.empty() || !fs::exists(f, ec)) continue;
    if (FileSeconds(f) > started) return f.filename().string() + " changed since the run";
  }
  return "";
}

HttpResponse RunStartRoute(Site& site, const HttpRequest& rq) {
  std::string why;
  const auto file = Confined(site.root, Param(rq, "plan"), why);
  if (!file) return Refusal(404, why);
  const std::string name = RelativeName(site.root, *file);
  {
    // An early answer that saves reading the plan. The lock is let go before that reading, so the
    // same test is made again below, where it decides.
    std::lock_guard lock(site.lock);
    auto it = site.runs.find(name);
    if (it != site.runs.end() && it->second->running)
      return Refusal(409, "a run of " + name + " is going on; it may be cancelled, or run again when it is done");
  }
  const PlanNow now = ReadPlanNow(site, *file);
  if (now.error) return Refusal(422, now.error->What());
  auto job = std::make_shared<RunJob>();
  job->plan = name;
  // Kept in the job so that progress can be followed while the child runs, even if the plan file
  // is edited meanwhile.
  job->database = now.plan.database;
  job->digest = now.digest;
  job->started = Now();
  // The process id and a steady clock count make the name new for each start; Spawn refuses a name
  // that exists.
  const fs::path log = fs::temp_directory_path() / ("vando-run-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  {
    // The test, the start and the entry in site.runs share one hold of the lock, so two requests
    // cannot both start the plan. It also keeps the watcher's report from coming before running is
    // set.
    std::lock_guard lock(site.lock);
    auto it = site.runs.find(name);
    if (it != site.runs.end() && it->second->running)
      return Refusal(409, "a run of " + name + " is going on; it may be cancelled, or run again when it is done");
    job->pid = Spawn(site.exe, *file, log);
    // The job is entered only after a successful start, so a failure leaves the plan's previous
    // job as it was.
    if (job->pid <= 0) return Refusal(500, std::string("cannot start the run: ") + std::strerror(errno));
    job->running = true;
    site.runs[name] = job;
  }
  // One thread waits for the child and keeps what it said.
  std::thread([&site, job, log] {
    // The thread shares ownership of job, which therefore outlives its replacement in site.runs.
    // The site is held by reference only, and ServeCommand waits for running jobs before it lets
    // the site go.
    int status = 0;
    while (waitpid(job->pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(log, std::ios::binary);
    std::ostringstream said;
    said << in.rdbuf();
    std::error_code ec;
    fs::remove(log, ec);
    std::lock_guard lock(site.lock);
    // The shell's convention: an exit status as it is, a death by signal as 128 plus its number,
    // so SIGTERM (15) gives 143.
    job->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Keeps the first 65536 bytes. The log was read after the child ended and outside the lock, so
    // other requests were not held up by it.
    job->output = said.str().substr(0, 1 << 16);
    job->running = false;
  }).detach();
  Json j;
  j.Open('{').Key("plan").Str(name).Key("started").Bool(true).Close('}');
  return JsonAnswer(j.str(), 202);
}

HttpResponse RunCancelRoute(Site& site, const HttpRequest& rq) {
  std::string why;
  const std::string name = PlanKey(site, Confined(site.root, Param(rq, "plan"), why), Param(rq, "plan"));
  std::lock_guard lock(site.lock);
  auto it = site.runs.find(name);
  if (it == site.runs.end() || !it->second->running) return Refusal(409, "no run of " + name + " is going on");
  // vando run leaves its database whole at any stop; the same plan run
  // again resumes it.
  kill(it->second->pid, SIGTERM);
  // A mark only: running stays true until the watcher has seen the child end, so the state still
  // reads "running" for a moment after a cancel.
  it->second->cancelled = true;
  Json j;
  j.Open('{').Key("plan").Str(name).Key("cancelled").Bool(true).Close('}');
  return JsonAnswer(j.str());
}

void RunJson(Site& site, Json& j, const std::string& asked) {
  std::string why;
  const auto file = Confined(site.root, asked, why);
  const std::string name = PlanKey(site, file, asked);
  std::shared_ptr<RunJob> job;
  RunJob seen;
  {
    std::lock_guard lock(site.lock);
    auto it = site.runs.find(name);
    // A copy taken under the lock, since the watcher changes the job. What follows reads files and
    // the database without holding other requests up.
    if (it != site.runs.end()) job = it->second, seen = *job;
  }
  j.Open('{').Key("plan").Str(name);
  std::optional<PlanNow> now;
  fs::path database = seen.database;
  std::string digest = seen.digest;
  // While a run goes on, the job's database and digest are used, so an edit of the plan does not
  // lose sight of it. Otherwise the plan is read afresh, and its present digest decides which run
  // is shown.
  if (!seen.running && file) {
    now = ReadPlanNow(site, *file);
    if (now->error) {
      j.Key("plan_error").Str(now->error->What());
    } else {
      database = now->plan.database;
      digest = now->digest;
    }
  }
  j.Key("state").Str(!job ? "idle" : seen.running ? "running" : seen.cancelled ? "cancelled" : "ended");
  if (job && !seen.running) j.Key("exit_status").Int(seen.status).Key("output").Str(seen.output);
  j.Key("database").Str(database.empty() ? "" : RelativeName(site.root, database));
  std::error_code ec;
  // A plan not yet run, or a run just begun, may have no database file; the entry then has no
  // "run" key.
  if (!database.empty() && fs::exists(database, ec)) {
    ResultsReader db(database);
    Cell d;
    d.kind = Cell::Text, d.s = digest;
    const ResultRows r = db.Error().empty()
                             ? db.Query("SELECT run_id, started, finished, stands_total, stands_ok, stands_failed "
                                        "FROM runs WHERE plan_digest = ? AND shard = ''", {d})
                             : ResultRows{};
    if (!r.rows.empty()) {
      const auto& row = r.rows[0];
      Cell id;
      id.kind = Cell::Integer, id.i = row[0].i;
      const long long total = row[3].i, ok = row[4].i, failed = row[5].i;
      j.Key("run").Open('{').Key("run_id").Int(row[0].i).Key("started").Str(row[1].s).Key("finished").Str(row[2].s);
      // Failed stands count as done: of 40 stands with 12 ok and 3 failed, "done" is 15 and
      // "failed" 3.
      j.Key("total").Int(total).Key("done").Int(ok + failed).Key("failed").Int(failed).Close('}');
      j.Key("failures").Open('[');
      for (const auto& f : db.Query("SELECT stand_key, message FROM stands WHERE run_id = ? AND outcome = 'failed' "
                                    "ORDER BY rowid LIMIT 200", {id}).rows)
        j.Open('{').Key("stand").Str(f[0].s).Key("message").Str(f[1].s).Close('}');
      j.Close(']');
      // Staleness is judged for a finished run of a plan that reads. A run without a finish time
      // is still going or broke off, and gets no "stale" key.
      if (now && !now->error && row[2].kind != Cell::Null) {
        std::set<std::string> keys;
        for (const auto& k : db.Query("SELECT stand_key FROM stands WHERE run_id = ?", {id}).rows) keys.insert(k[0].s);
        const std::string stale = StaleBecause(now->plan, *file, keys, UtcSeconds(row[1].s));
        j.Key("stale").Bool(!stale.empty());
        if (!stale.empty()) j.Key("stale_why").Str(stale);
      }
    } else if (now && !now->error && !seen.running) {
      // The database holds runs of this plan's earlier texts only.
      const ResultRows any = db.Error().empty() ? db.Query("SELECT count(*) FROM runs WHERE shard = ''", {}) : ResultRows{};
      if (!any.rows.empty() && any.rows[0][0].i > 0)
        j.Key("stale").Bool(true).Key("stale_why").Str("the plan changed since its last run");
    }
  }
  j.Close('}');
}

HttpResponse RunsRoute(Site& site, const HttpRequest& rq) {
  Json j;
  j.Open('{').Key("runs").Open('[');
  const std::string one = Param(rq, "plan");
  // A single name need not be a plan of the folder: it still gets an entry, so the page always
  // finds one for what it asked.
  for (const std::string& name : one.empty() ? PlanFiles(site.root) : std::vector<std::string>{one})
    RunJson(site, j, name);
  j.Close(']').Close('}');
  return JsonAnswer(j.str());
}

}  // namespace vando
