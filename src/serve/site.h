// `vando serve`: the served folder and everything the routes share. A
// route is a function of the request and the folder's state; Answer()
// checks who asks (the token, the Host, the method) before any route.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "charts/canvas.h"
#include "serve/http.h"
#include "stand/records.h"

namespace vando {

// A run of a plan started from the page: `vando run` in a child process.
struct RunJob {
  std::string plan;         // the plan's name in the folder
  std::filesystem::path database;
  std::string digest;       // of the plan text it runs
  int pid = 0;
  bool running = false, cancelled = false;
  int status = -1;          // the exit status once it ended
  std::string output;       // what it said, once it ended
  long long started = 0;    // seconds since the epoch
};

// A stand file's figures, kept until the file changes.
struct StandFigures {
  std::string file;         // relative to the folder
  long long mtime = 0;
  std::uintmax_t size = 0;
  std::string error;        // why it does not read as a tree list
  std::string property, stand;
  int year = 0, age = 0, records = 0, siteGroup = 0;
  float tpa = 0, ba = 0, qmd = 0;
  StockingFigures stocking;
};

struct Site {
  std::filesystem::path root;  // canonical
  std::filesystem::path data;  // the installed default data
  std::filesystem::path web;   // the page's files
  std::string exe;             // this program, for the runs' children
  std::string token;
  std::vector<std::string> hosts;  // Host headers accepted ("127.0.0.1:8080")
  int port = 0;                    // served on, when known
  bool anyAddress = false;         // on every address of the machine
  std::size_t maxUpload = 16 << 20;

  std::mutex lock;  // guards everything below
  std::map<std::string, StandFigures> stands;  // by file
  std::shared_ptr<SpeciesTable> species;
  std::filesystem::path speciesFile;
  long long speciesTime = 0;
  std::map<std::string, std::shared_ptr<RunJob>> runs;  // by plan
};

// Serving on `host` (as --host gives it) and `port`: the Host headers
// accepted, the first of them the address printed. Served on every address
// (0.0.0.0 or ::), any address of the machine with the port is accepted
// too, but no name: a name is what another site can point here.
void ServeAt(Site& site, const std::string& host, int port);

// Answers one request: the security checks, then the route.
HttpResponse Answer(Site& site, const HttpRequest& rq);

// The routes (each after the checks).
HttpResponse StandsRoute(Site& site, const HttpRequest& rq);
HttpResponse StandRoute(Site& site, const HttpRequest& rq);
HttpResponse StandChartRoute(Site& site, const HttpRequest& rq);
HttpResponse ImportRoute(Site& site, const HttpRequest& rq);
HttpResponse PlansRoute(Site& site, const HttpRequest& rq);
HttpResponse PlanRoute(Site& site, const HttpRequest& rq);
HttpResponse PlanCheckRoute(Site& site, const HttpRequest& rq);
HttpResponse PlanSaveRoute(Site& site, const HttpRequest& rq);
HttpResponse RunsRoute(Site& site, const HttpRequest& rq);
HttpResponse RunStartRoute(Site& site, const HttpRequest& rq);
HttpResponse RunCancelRoute(Site& site, const HttpRequest& rq);
HttpResponse ResultsRoute(Site& site, const HttpRequest& rq);
HttpResponse ResultStandsRoute(Site& site, const HttpRequest& rq);
HttpResponse ResultTableRoute(Site& site, const HttpRequest& rq);
HttpResponse ResultYearRoute(Site& site, const HttpRequest& rq);
HttpResponse ResultChartRoute(Site& site, const HttpRequest& rq);
HttpResponse CompareChartRoute(Site& site, const HttpRequest& rq);
HttpResponse DownloadRoute(Site& site, const HttpRequest& rq);
HttpResponse FilesRoute(Site& site, const HttpRequest& rq);

// Answers the routes share.
HttpResponse JsonAnswer(const std::string& json, int status = 200);
// {"error": why} with the status.
HttpResponse Refusal(int status, const std::string& why);
// A query parameter, or empty.
std::string Param(const HttpRequest& rq, const std::string& name);
// The species table stands are read with: ROVOZED.DAT of the folder, else
// the installed one; read again when the file changes. Null when none reads.
std::shared_ptr<SpeciesTable> SiteSpecies(Site& site, std::string& why);
// The figures of every stand file of the folder, read afresh where a file changed.
std::vector<StandFigures> FolderStands(Site& site);
// A stand file of the folder `root` read into `p` (its species table set);
// false when it does not read (the program's console says why).
bool ReadStandFile(const std::filesystem::path& root, const std::filesystem::path& file, Program& p);
// A chart drawn for the answer: SVG (`format` empty or "svg") or PNG,
// offered under the file name `name`.
HttpResponse ChartAnswer(const std::function<void(Canvas&)>& draw, const std::string& format,
                         const std::string& name);

}  // namespace vando
