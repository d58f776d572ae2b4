/*
 * Runs the server from the command line to a clean end. The arguments and folder fill a Site,
 * which stays on ServeCommand's stack and is reached by the request handler, the announcement and
 * the run watchers. The HTTP work is done by a module loaded at run time and called through a
 * table of functions; it calls back to Announce with the port and to Handle with requests. Signals
 * must be blocked before the first thread starts, and child runs are stopped and waited for before
 * the Site goes away.
 */
#include "serve/serve_command.h"

#include <signal.h>
#include <sys/random.h>
#include <sys/wait.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "serve/http.h"
#include "serve/site.h"
#include "stand/modules.h"

namespace vando {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kUsage =
    "Usage: vando serve [FOLDER] [--port N] [--host ADDR]\n"
    "Serves the working folder FOLDER (default: the current one), its tree lists,\n"
    "cruise CSV files, plans and result databases, to a browser on this machine,\n"
    "and prints the address to open (with its token). Ctrl-C stops it.\n"
    "\n"
    "  --port N     the port (default 8080; 0 takes any free one)\n"
    "  --host ADDR  serve on ADDR instead of 127.0.0.1 (other machines may then\n"
    "               reach it: anyone with the printed address can change the folder)\n"
    "\n"
    "Exit status: 0 stopped, 1 the server could not start, 2 a bad command line.\n";

struct Args {
  std::string folder = ".";
  std::string host = "127.0.0.1";
  int port = 8080;
  bool hostGiven = false;
};

// Returns -1 when the command should go on, else the exit status to end with: 0 after the help, 2
// after a bad line. Arguments are taken from left to right, so a repeated option keeps its last
// value and --help ends the reading where it stands.
int ParseServeArgs(int argc, const char* const* argv, Args& a, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "vando serve: " << why << ". Try 'vando serve --help'.\n";
    return 2;
  };
  bool folder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    if (s == "--help" || s == "-h") {
      out << kUsage;
      return 0;
    }
    if (s == "--port" || s == "--host") {
      if (i + 1 >= argc) return usage(s + " needs a value");
      // The value is taken whatever it looks like, so "--port -1" is refused for its range and not
      // as an unknown option.
      const std::string v = argv[++i];
      if (s == "--host") {
        if (v.empty()) return usage("--host needs an address");
        a.host = v;
        a.hostGiven = true;
        continue;
      }
      auto r = std::from_chars(v.data(), v.data() + v.size(), a.port);
      // The pointer test refuses trailing characters: "80x" parses as 80 but stops before the x.
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || a.port < 0 || a.port > 65535)
        return usage("--port needs a number 0 to 65535");
      continue;
    }
    if (!s.empty() && s[0] == '-') return usage("unknown option '" + s + "'");
    if (folder) return usage("one folder at a time");
    a.folder = s;
    folder = true;
  }
  return -1;
}

struct Bound {
  Site* site;
  std::ostream* out;
  std::string host;
};

// Called from the HTTP module, whose C++ library is not the program's own:
// an exception must not unwind into its frames, where it is lost with the
// reply.
void Handle(const HttpRequest& rq, HttpResponse& rs, void* context) {
  try {
    rs = Answer(*static_cast<Bound*>(context)->site, rq);
  } catch (...) {
    // Starts from an empty response so that no header or body from the failed attempt goes out
    // with the 500.
    rs = HttpResponse{};
    rs.status = 500;
    rs.type = "text/plain";
    rs.body = "internal error\n";
  }
}

void Announce(int port, void* context) {
  auto* b = static_cast<Bound*>(context);
  Site& site = *b->site;
  // Comes before the message, which reads site.hosts.front() and so needs an entry there. The port
  // is the one the module reports, which matters for --port 0, where it is not known until then.
  ServeAt(site, b->host, port);
  *b->out << "Open http://" << site.hosts.front() << "/?token=" << site.token << "  (serving " << site.root.string()
          << "; Ctrl-C stops it)" << std::endl;
}

}  // namespace

std::string NewToken() {
  unsigned char bytes[24];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may give fewer bytes than asked or be interrupted by a signal; the loop goes on
    // from what it has until all 24 are filled.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string hex;
  char buf[3];
  for (unsigned char b : bytes) {
    // Two digits for every byte, with a leading zero (10 is "0a"), so the token is always 48
    // characters. The third place in buf is for the closing null.
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
  }
  return hex;
}

int ServeCommand(int argc, const char* const* argv, const fs::path& data, const fs::path& web, std::ostream& out,
                 std::ostream& err) {
  Args a;
  if (const int done = ParseServeArgs(argc, argv, a, out, err); done >= 0) return done;
  std::error_code ec;
  Site site;
  site.root = fs::canonical(a.folder, ec);
  if (ec || !fs::is_directory(site.root)) {
    err << "vando serve: \"" << a.folder << "\" is not a folder.\n";
    return 2;
  }
  site.data = data;
  site.web = web;
  // The path of the running program itself, which Spawn starts again for a run; a bare argv[0]
  // might not lead to it.
  site.exe = fs::read_symlink("/proc/self/exe", ec).string();
  site.token = NewToken();
  std::string why;
  auto entry = reinterpret_cast<const ServeApi* (*)()>(ModuleEntry("vando-serve.so", "vando_serve_api", why));
  const ServeApi* api = entry ? entry() : nullptr;
  // The version is compared before serve or stop is called through the table. When no entry was
  // found, why holds the reason; when one was, the module is of another version.
  if (!api || api->version != kServeApiVersion) {
    err << "vando serve: the server cannot start: " << (entry ? "vando-serve.so is not this program's" : why) << ".\n";
    return 1;
  }
  if (a.hostGiven && a.host != "127.0.0.1" && a.host != "localhost")
    err << "vando serve: warning: serving on " << a.host
        << ", which other machines may reach; whoever has the printed address can read and change "
        << site.root.string() << ".\n";
  // Ctrl-C and a stop end the server from a thread of their own, not from
  // a signal handler; a reader that went away is no reason to end.
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
  // Threads inherit the mask, so it is set before any is started. A thread left unblocked could
  // take the signal by its default action and end the process before the runs are stopped.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::thread([stops, api] {
    int got = 0;
    sigwait(&stops, &got);
    api->stop();
  }).detach();
  Bound bound{&site, &out, a.host};
  char error[256] = "";
  const int rc = api->serve(a.host == "localhost" ? "127.0.0.1" : a.host.c_str(), a.port, site.maxUpload, Handle,
                            &bound, Announce, error, sizeof error);
  // Runs still going are stopped: each leaves its database whole. Their
  // watchers are waited for, since they report into the site.
  for (int tries = 0; tries < 200; ++tries) {
    bool running = false;
    {
      std::lock_guard lock(site.lock);
      for (auto& [plan, job] : site.runs)
        if (job->running) {
          // Sent on the first pass only; later passes just look again. With 200 passes of 50 ms
          // the wait lasts about ten seconds at most, and the lock is free during each sleep so
          // that the watchers can report.
          if (tries == 0) kill(job->pid, SIGTERM);
          running = true;
        }
    }
    if (!running) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Looked at after the wait, so that runs are stopped in the same way when serving ended with an
  // error.
  if (rc != 0) {
    err << "vando serve: " << error << ".\n";
    return 1;
  }
  return 0;
}

}  // namespace vando
