// The stands of the folder: every tree-list file read by the program's own
// reader, its figures kept until the file changes.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <sstream>

#include "charts/charts.h"
#include "charts/cairo_backend.h"
#include "charts/svg_canvas.h"
#include "serve/json.h"
#include "serve/paths.h"
#include "serve/site.h"
#include "stand/file_names.h"
#include "stand/quiet_program.h"
#include "stand/species_file.h"
#include "stand/tree_file.h"
#include "stocking/stocking.h"
#include "text/format.h"

namespace vando {
namespace fs = std::filesystem;
namespace {

// The walk counts the root's own entries as depth 0 and does not enter a folder met at depth 4:
// a/b/c/d/X.DAT is found, a/b/c/d/e/X.DAT is not.
constexpr int kDepth = 4;            // folders below the served one that are searched
constexpr std::size_t kMostFiles = 20000;

// The time is in nanoseconds, so two saves within one second still differ where the file system
// records them finely. On failure it gives -1 and leaves `size` untouched, so callers set it to 0
// first.
long long ModTime(const fs::path& f, std::uintmax_t& size) {
  struct stat st {};
  if (stat(f.c_str(), &st) != 0) return -1;
  size = static_cast<std::uintmax_t>(st.st_size);
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Case does not matter: "list.dat" passes as "LIST.DAT" does. The extension is tested first, so
// the name has a first character by the time it is looked at. The program's own files share the
// extension and are left out.
bool IsTreeListName(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".DAT" && p.filename().string()[0] != '.' && !IsProgramFile(p.filename());
}

// Tree-list files of the folder and its folders (hidden ones and links to
// folders not followed), by name.
std::vector<fs::path> StandFiles(const fs::path& root) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    const std::string name = e.path().filename().string();
    // is_directory follows links, so a link to a folder is caught here as well, before it could be
    // taken for a file.
    if (e.is_directory(ec) && (name[0] == '.' || it.depth() >= kDepth || e.is_symlink(ec))) {
      it.disable_recursion_pending();
      continue;
    }
    if (!e.is_regular_file(ec) || !IsTreeListName(e.path())) continue;
    // A link to a file counts only when the file it finally leads to lies under the root; the root
    // is canonical, so the link is resolved before the two are compared.
    if (e.is_symlink(ec) && !WithinRoot(root, fs::canonical(e.path(), ec))) continue;
    files.push_back(e.path());
    // The limit stops the walk itself, before the sort, so a huge folder costs a bounded search.
    if (files.size() >= kMostFiles) break;
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The program sits on the heap so that its owner can be handed on without moving it. The key is
// queued before any read, as no one is there to answer the reader's question.
std::unique_ptr<QuietProgram> Quiet(const SpeciesTable& sp) {
  auto q = std::make_unique<QuietProgram>();
  q->keys.str("N\n");  // "see the tree list?"
  q->p.sp = sp;
  return q;
}

// Fills only what the tree list itself tells; file, mtime, size and error are left to the caller.
// `records` counts every tree record, while tpa and ba come from the standing totals.
StandFigures Figures(const Program& p) {
  StandFigures f;
  f.property = Trim(p.hdr.property);
  f.stand = Trim(p.hdr.stand);
  f.year = p.hdr.year;
  f.age = p.hdr.age;
  f.siteGroup = p.hdr.siteGroup;
  f.records = p.trees.NUMTRS;
  const StandingSums s = StandingTotals(p.trees);
  f.tpa = s.tpa;
  f.ba = s.ba;
  f.qmd = QuadraticMeanDiameter(s.tpa, s.ba);
  f.stocking = StandStocking(p);
  return f;
}

// Writes keys into an object the caller has opened and will close. A stand with an error gets only
// its file and the error; undefined stocking gives nulls, so the keys are present either way.
void FiguresJson(Json& j, const StandFigures& f) {
  j.Key("file").Str(f.file);
  if (!f.error.empty()) {
    j.Key("error").Str(f.error);
    return;
  }
  j.Key("property").Str(f.property).Key("stand").Str(f.stand).Key("year").Int(f.year);
  j.Key("age").Int(f.age).Key("site_group").Int(f.siteGroup).Key("records").Int(f.records);
  j.Key("tpa").Fig(f.tpa).Key("ba_sqft").Fig(f.ba).Key("qmd_in").Fig(f.qmd);
  if (f.stocking.defined) {
    j.Key("guide").Str(Guide(f.stocking.guide).name).Key("stocking_pct").Fig(f.stocking.percent);
    j.Key("sdi").Fig(f.stocking.SDI).Key("b_line_ba_sqft").Fig(f.stocking.bBA);
  } else {
    j.Key("guide").Null().Key("stocking_pct").Null().Key("sdi").Null().Key("b_line_ba_sqft").Null();
  }
}

std::string SpeciesName(const SpeciesTable& sp, int keld) {
  for (int i = 0; i < sp.NSPEC; ++i)
    if (sp.keld[i] == keld) return Trim(sp.name[i]);
  // A code the table lacks is shown as its number, so the tree still has a label and a group in
  // the stand table.
  return std::to_string(keld);
}

// The stand's one course point: the tree list as it is read.
StandCourse FileCourse(const Program& p) {
  StandCourse s;
  const StandFigures f = Figures(p);
  s.property = f.property;
  s.stand = f.stand;
  s.guide = f.stocking.defined ? f.stocking.guide : StandGuide(p);
  CourseRow r;
  r.year = f.year;
  r.TPA = f.tpa;
  r.BA = f.ba;
  r.QMD = f.qmd;
  r.stocking = f.stocking;
  s.rows.push_back(r);
  return s;
}

}  // namespace

// Takes site.lock itself, so a caller must not hold it: the mutex is not recursive. The lock stays
// held through the load, so requests arriving together load the table once. A request keeps its
// table through the shared pointer even if a later one replaces it.
std::shared_ptr<SpeciesTable> SiteSpecies(Site& site, std::string& why) {
  fs::path file = site.root / "ROVOZED.DAT";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) file = site.data / "ROVOZED.DAT";
  std::uintmax_t size = 0;
  // Taken before the load: a file changed while it is being read is kept under the older time, and
  // the next call reads it again.
  const long long t = ModTime(file, size);
  std::lock_guard lock(site.lock);
  if (site.species && site.speciesFile == file && site.speciesTime == t) return site.species;
  auto q = std::make_unique<QuietProgram>();
  try {
    LoadSpeciesTableFile(q->p, file, nullptr);
  } catch (const ProgramExit&) {
    // The table kept before, with its file and time, stays as it was, and the next call tries
    // again.
    why = "the species table " + file.string() + " cannot be read: " + q->Said();
    return nullptr;
  }
  site.species = std::make_shared<SpeciesTable>(q->p.sp);
  site.speciesFile = file;
  site.speciesTime = t;
  return site.species;
}

bool ReadStandFile(const fs::path& root, const fs::path& file, Program& p) {
  std::string why;
  const auto text = ReadConfined(root, file, file.filename().string(), why);
  std::istringstream in(text.value_or(""));
  try {
    // A refused read is said on the console and stopped inside the try, so it ends as the reader's
    // own failures do and callers find the reason in the same place.
    if (!text) {
      p.con.Say(" " + why + ".");
      FatalStop(p.con);
    }
    ReadOpenedTreeList(p, file.filename().string(), in);
  } catch (const ProgramExit&) {
    return false;
  }
  return true;
}

std::vector<StandFigures> FolderStands(Site& site) {
  std::string why;
  const std::shared_ptr<SpeciesTable> sp = SiteSpecies(site, why);
  std::vector<StandFigures> out;
  for (const fs::path& file : StandFiles(site.root)) {
    const std::string name = RelativeName(site.root, file);
    std::uintmax_t size = 0;
    const long long t = ModTime(file, size);
    {
      // Held only for the lookup and again for the store, never while a file is read, so a slow
      // stand does not hold up other requests. Two requests may then read the same file; the later
      // store wins.
      std::lock_guard lock(site.lock);
      auto it = site.stands.find(name);
      if (it != site.stands.end() && it->second.mtime == t && it->second.size == size) {
        out.push_back(it->second);
        continue;
      }
    }
    StandFigures f;
    if (!sp) {
      f.error = why;
    } else {
      auto q = Quiet(*sp);
      // A file that does not read is kept with its error too, and is not tried again until its
      // time or size changes.
      if (!ReadStandFile(site.root, file, q->p)) f.error = q->Said();
      else f = Figures(q->p);
    }
    // Set after the figures, since assigning them replaces the whole of `f`. The time and size are
    // those from before the read, so a change made during it is noticed next time.
    f.file = name;
    f.mtime = t;
    f.size = size;
    std::lock_guard lock(site.lock);
    site.stands[name] = f;
    out.push_back(f);
  }
  return out;
}

HttpResponse StandsRoute(Site& site, const HttpRequest&) {
  Json j;
  j.Open('{').Key("stands").Open('[');
  for (const StandFigures& f : FolderStands(site)) {
    j.Open('{');
    FiguresJson(j, f);
    j.Close('}');
  }
  j.Close(']').Close('}');
  return JsonAnswer(j.str());
}

namespace {

// A stand read for its page or its chart; a refusal when it cannot be.
struct OneStand {
  // Null when the request is refused before the read begins, so `refusal` must be checked before
  // this is used.
  std::unique_ptr<QuietProgram> q;
  std::shared_ptr<SpeciesTable> sp;
  std::string name;
  std::optional<HttpResponse> refusal;
};

// The status tells the cases apart: 404 for a path not accepted, 500 when no species table reads,
// 422 for something that is not a file or not a readable tree list.
OneStand ReadOne(Site& site, const HttpRequest& rq) {
  OneStand s;
  std::string why;
  const auto file = Confined(site.root, Param(rq, "file"), why);
  if (!file) {
    s.refusal = Refusal(404, why);
    return s;
  }
  s.sp = SiteSpecies(site, why);
  if (!s.sp) {
    s.refusal = Refusal(500, why);
    return s;
  }
  s.name = RelativeName(site.root, *file);
  if (const std::string no = NotAFile(*file, s.name); !no.empty()) {
    s.refusal = Refusal(422, no);
    return s;
  }
  s.q = Quiet(*s.sp);
  if (!ReadStandFile(site.root, *file, s.q->p)) s.refusal = Refusal(422, s.name + ": " + s.q->Said());
  return s;
}

}  // namespace

HttpResponse StandRoute(Site& site, const HttpRequest& rq) {
  OneStand s = ReadOne(site, rq);
  if (s.refusal) return *s.refusal;
  const Program& p = s.q->p;
  StandFigures f = Figures(p);
  f.file = s.name;
  Json j;
  j.Open('{');
  FiguresJson(j, f);
  j.Key("trees").Open('[');
  // Tree records are numbered from 1. All are listed here, standing or not; the two tables below
  // take only the standing ones.
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    const TreeRecord& r = p.trees.at(i);
    j.Open('{').Key("seq").Int(r.SEQ).Key("keld").Int(r.KELD).Key("species").Str(SpeciesName(*s.sp, r.KELD));
    j.Key("dbh_in").Fig(r.DBH).Key("crown_ratio").Fig(r.CR).Key("tpa").Fig(r.TPA).Key("ba_sqft").Fig(r.BA);
    j.Key("status").Int(r.STAT).Key("class").Int(r.CLAS).Close('}');
  }
  j.Close(']');
  // The stand table: the standing trees by species and by two-inch class.
  std::map<std::string, std::pair<float, float>> bySpecies;
  std::map<int, std::pair<float, float>> byClass;
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    const TreeRecord& r = p.trees.at(i);
    if (!Standing(r)) continue;
    auto& a = bySpecies[SpeciesName(*s.sp, r.KELD)];
    a.first += r.TPA, a.second += r.BA;
    // Classes are even inches, each from an inch below to just under an inch above: 9.0 gives
    // floor(5.0) and class 10, 10.9 gives floor(5.95) and still 10, 11.0 gives floor(6.0) and
    // class 12.
    auto& b = byClass[2 * static_cast<int>(std::floor((r.DBH + 1) / 2))];
    b.first += r.TPA, b.second += r.BA;
  }
  j.Key("by_species").Open('[');
  // The mean diameter is worked out from the group's sums, not averaged over its trees. The maps
  // give species by name and classes from small to large.
  for (const auto& [name, v] : bySpecies)
    j.Open('{').Key("species").Str(name).Key("tpa").Fig(v.first).Key("ba_sqft").Fig(v.second)
        .Key("qmd_in").Fig(QuadraticMeanDiameter(v.first, v.second)).Close('}');
  j.Close(']').Key("by_class").Open('[');
  for (const auto& [cls, v] : byClass)
    j.Open('{').Key("class_in").Int(cls).Key("tpa").Fig(v.first).Key("ba_sqft").Fig(v.second).Close('}');
  j.Close(']').Close('}');
  return JsonAnswer(j.str());
}

HttpResponse StandChartRoute(Site& site, const HttpRequest& rq) {
  OneStand s = ReadOne(site, rq);
  if (s.refusal) return *s.refusal;
  const StandCourse course = FileCourse(s.q->p);
  const std::string kind = Param(rq, "kind");
  // Only a kind found in the list reaches the file name. The drawing borrows `k` and `course`,
  // which works because ChartAnswer draws before it returns. For north/OAK1.DAT and "density" the
  // name is "OAK1-density".
  for (const ChartKind& k : StandChartKinds())
    if (kind == k.name)
      return ChartAnswer([&](Canvas& c) { k.draw(c, course); }, Param(rq, "format"),
                         fs::path(s.name).stem().string() + "-" + kind);
  return Refusal(400, "kind must be stocking, density or yield");
}

HttpResponse ChartAnswer(const std::function<void(Canvas&)>& draw, const std::string& format,
                         const std::string& name) {
  HttpResponse r;
  if (format == "png") {
    std::string why;
    r.body = ChartPng(draw, why);
    // An empty picture is the sign of failure, with the reason in `why`.
    if (r.body.empty()) return Refusal(500, why);
    r.type = "image/png";
  } else if (format.empty() || format == "svg") {
    r.body = ChartSvg(draw);
    r.type = "image/svg+xml";
  } else {
    return Refusal(400, "format must be svg or png");
  }
  std::string safe;
  // The name goes inside a quoted header value, where a quote or line break would end it early, so
  // other characters become underscores: "Plot 3.a" turns into "Plot_3_a".
  for (char c : name) safe += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  r.headers["Content-Disposition"] = "inline; filename=\"" + safe + "." + (format.empty() ? "svg" : format) + "\"";
  return r;
}

}  // namespace vando
