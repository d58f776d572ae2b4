#include "serve/site.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "plan/run.h"
#include "serve/paths.h"
#include "serve/runs.h"
#include "stand/test_data.h"
#include "text/escape.h"

namespace vando {
namespace {

namespace fs = std::filesystem;

// A site over a fresh folder of the shipped data, and requests that pass
// its checks unless a test says otherwise.
struct SiteFolder : DataFolder {
  SiteFolder() : DataFolder({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT", "SLPINE.DAT", "MIXEDHW.DAT"}) {
    site.root = fs::canonical(dir);
    site.data = kShippedData;
    site.web = fs::path(VANDO_SOURCE_DIR) / "src/serve/web";
    site.token = "t0k3n";
    site.hosts = {"127.0.0.1:8080", "localhost:8080"};
  }
  HttpResponse Get(const std::string& path, std::map<std::string, std::string> query = {}) {
    HttpRequest rq;
    rq.method = "GET";
    rq.path = path;
    rq.query = std::move(query);
    rq.headers = {{"host", "127.0.0.1:8080"}, {"x-vando-token", "t0k3n"}};
    return Answer(site, rq);
  }
  HttpResponse Post(const std::string& path, std::map<std::string, std::string> query, std::string body,
                    std::map<std::string, std::string> fields = {}) {
    HttpRequest rq;
    rq.method = "POST";
    rq.path = path;
    rq.query = std::move(query);
    rq.body = std::move(body);
    rq.fields = std::move(fields);
    rq.headers = {{"host", "127.0.0.1:8080"}, {"x-vando-token", "t0k3n"}};
    return Answer(site, rq);
  }
  Site site;
};

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ServeEscaping, TextAttributesAndJson) {
  const std::string r = "\xEF\xBF\xBD", r3 = r + r + r;  // U+FFFD in place of each byte
  struct Case { std::string in, xml, json; } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
       "\"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
      {"a \"b\" & 'c'", "a &quot;b&quot; &amp; &#39;c&#39;", "\"a \\\"b\\\" \\u0026 'c'\""},
      {"tab\tline\nend\x01", "tab\tline\nend", "\"tab\\tline\\nend\\u0001\""},
      {"caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xEF\xBF\xBD", "\"caf\xC3\xA9 \\ufffd\""},
      // UTF-8 of no character: a surrogate, an overlong '/', past U+10FFFF.
      {"a\xED\xA0\x80", "a" + r3, "\"a\\ufffd\\ufffd\\ufffd\""},
      {"\xE0\x80\xAF", r3, "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xF4\x90\x80\x80", r3 + r, "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      // A tree is a character of both; U+FFFF one that XML cannot hold.
      {"\xF0\x9F\x8C\xB2\xEF\xBF\xBF", "\xF0\x9F\x8C\xB2" + r, "\"\xF0\x9F\x8C\xB2\xEF\xBF\xBF\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlEscape(c.in), c.xml) << c.in;
    EXPECT_EQ(JsonString(c.in), c.json) << c.in;
  }
}

TEST(ServePaths, EveryNameStaysInTheFolder) {
  SiteFolder f;
  fs::create_directories(f.dir / "stands");
  fs::create_symlink("/etc", f.dir / "out");
  fs::create_symlink("/etc/passwd", f.dir / "passwd.DAT");
  fs::create_symlink("OAKHICK.DAT", f.dir / "stands/inside.DAT");  // a dangling name is refused as missing
  fs::create_symlink("../OAKHICK.DAT", f.dir / "stands/up.DAT");
  struct Case { const char* name; bool existing; bool ok; } cases[] = {
      {"OAKHICK.DAT", true, true},      {"stands/up.DAT", true, true},   {"../etc/passwd", true, false},
      {"stands/../../x", false, false}, {"/etc/passwd", true, false},    {"out/passwd", true, false},
      {"passwd.DAT", true, false},      {"out/new.toml", false, false},  {"new.toml", false, true},
      {"stands/new.toml", false, true}, {"", true, false},               {"a\x01" "b", false, false},
      {"nothere/x.toml", false, false}, {"passwd.DAT", false, false},    {"..", false, false},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto p = Confined(f.site.root, c.name, why, c.existing);
    EXPECT_EQ(p.has_value(), c.ok) << c.name << ": " << why;
    if (p) {
      EXPECT_TRUE(WithinRoot(f.site.root, fs::weakly_canonical(*p))) << c.name;
    }
  }
  // A download of a link out, or of a name with "..", is refused.
  EXPECT_EQ(f.Get("/api/download", {{"file", "out/passwd"}}).status, 404);
  EXPECT_EQ(f.Get("/api/download", {{"file", "../../etc/passwd"}}).status, 404);
  EXPECT_EQ(f.Get("/api/download", {{"file", "OAKHICK.DAT"}}).body, FileText(f.dir / "OAKHICK.DAT"));
  // A folder swapped for a link out after its check: the file as opened is refused.
  fs::create_directories(f.dir / "swapped");
  std::ofstream(f.dir / "swapped/passwd") << "inside\n";
  std::string why;
  const auto checked = Confined(f.site.root, "swapped/passwd", why);
  ASSERT_TRUE(checked) << why;
  EXPECT_EQ(ReadConfined(f.site.root, *checked, "swapped/passwd", why), "inside\n");
  fs::rename(f.dir / "swapped", f.dir / "was");
  fs::create_symlink("/etc", f.dir / "swapped");
  EXPECT_FALSE(ReadConfined(f.site.root, *checked, "swapped/passwd", why));
  EXPECT_EQ(why, "\"swapped/passwd\" is a link that leads out of the served folder");
  // A named pipe is never opened: it would hold the request until a writer came.
  ASSERT_EQ(mkfifo((f.dir / "pipe.DAT").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((f.dir / "pipe.sqlite").c_str(), 0600), 0);
  for (const auto& [route, query] : std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
           {"/api/stand", {{"file", "pipe.DAT"}}},
           {"/api/stand/chart", {{"file", "pipe.DAT"}, {"kind", "stocking"}}},
           {"/api/download", {{"file", "pipe.DAT"}}},
           {"/api/results", {{"db", "pipe.sqlite"}}},
           {"/api/results/table", {{"db", "pipe.sqlite"}, {"run", "1"}, {"table", "summary"}}}}) {
    const HttpResponse r = f.Get(route, query);
    EXPECT_EQ(r.status, 422) << route;
    EXPECT_NE(r.body.find("is a named pipe, not a file"), std::string::npos) << route << ": " << r.body;
  }
  // The stands table leaves out a tree list that is a link out of the folder.
  const std::string stands = f.Get("/api/stands").body;
  EXPECT_EQ(stands.find("passwd"), std::string::npos);
  EXPECT_NE(stands.find("\"stands/up.DAT\""), std::string::npos);
}

TEST(ServeSecurity, TokenHostAndSignedChanges) {
  SiteFolder f;
  HttpRequest rq;
  rq.method = "GET";
  rq.path = "/api/stands";
  rq.headers = {{"host", "127.0.0.1:8080"}};
  EXPECT_EQ(Answer(f.site, rq).status, 403);  // no token
  rq.headers["x-vando-token"] = "wrong";
  EXPECT_EQ(Answer(f.site, rq).status, 403);
  rq.headers["x-vando-token"] = "t0k3n";
  EXPECT_EQ(Answer(f.site, rq).status, 200);
  rq.headers["host"] = "attacker.example:8080";  // a name rebound to 127.0.0.1
  EXPECT_EQ(Answer(f.site, rq).status, 403);
  rq.headers["host"] = "localhost:8080";
  EXPECT_EQ(Answer(f.site, rq).status, 200);
  // The first visit: the token of the address becomes a cookie, and the
  // address loses it.
  HttpRequest first;
  first.method = "GET";
  first.path = "/";
  first.query = {{"token", "t0k3n"}};
  first.headers = {{"host", "127.0.0.1:8080"}};
  const HttpResponse r = Answer(f.site, first);
  EXPECT_EQ(r.status, 303);
  EXPECT_EQ(r.headers.at("Location"), "/");
  EXPECT_EQ(r.headers.at("Set-Cookie"), "vando_token=t0k3n; Path=/; HttpOnly; SameSite=Strict");
  HttpRequest page = first;
  page.query.clear();
  page.headers["cookie"] = "other=1; vando_token=t0k3n";
  const HttpResponse html = Answer(f.site, page);
  EXPECT_EQ(html.status, 200);
  EXPECT_NE(html.body.find("content=\"t0k3n\""), std::string::npos);
  EXPECT_EQ(html.headers.at("X-Content-Type-Options"), "nosniff");
  // A change with the cookie alone (a form of another site) is refused.
  HttpRequest change = page;
  change.method = "POST";
  change.path = "/api/plan";
  change.query = {{"name", "p.toml"}};
  change.body = "stands = [\"OAKHICK.DAT\"]\n";
  EXPECT_EQ(Answer(f.site, change).status, 403);
  EXPECT_FALSE(fs::exists(f.dir / "p.toml"));
  change.headers["x-vando-token"] = "t0k3n";
  EXPECT_EQ(Answer(f.site, change).status, 200);
  EXPECT_TRUE(fs::exists(f.dir / "p.toml"));
  change.method = "DELETE";
  EXPECT_EQ(Answer(f.site, change).status, 405);
  // The names a browser may give the served address: on port 80 without
  // the port; served on every address, any address of the machine (no
  // name, which another site could point here) with the port.
  struct HostCase { const char* served; int port; const char* host; int status; } hosts[] = {
      {"127.0.0.1", 80, "127.0.0.1", 200},          {"127.0.0.1", 80, "localhost", 200},
      {"127.0.0.1", 80, "127.0.0.1:80", 200},       {"127.0.0.1", 8080, "127.0.0.1", 403},
      {"0.0.0.0", 8080, "192.168.1.5:8080", 200},   {"0.0.0.0", 8080, "[fe80::1]:8080", 200},
      {"0.0.0.0", 8080, "localhost:8080", 200},     {"0.0.0.0", 8080, "rebound.example:8080", 403},
      {"0.0.0.0", 8080, "192.168.1.5:9090", 403},   {"0.0.0.0", 8080, "192.168.1.5", 403},
      {"0.0.0.0", 8080, "1.2.3:8080", 403},         {"::", 8080, "[::1]:8080", 200},
      {"192.168.1.5", 8080, "192.168.1.5:8080", 200}, {"192.168.1.5", 8080, "127.0.0.1:8080", 403},
  };
  for (const HostCase& h : hosts) {
    ServeAt(f.site, h.served, h.port);
    rq.headers["host"] = h.host;
    EXPECT_EQ(Answer(f.site, rq).status, h.status) << h.host << " of a server on " << h.served << ":" << h.port;
  }
}

// A browser keeps one cookie of a name for 127.0.0.1 whatever the port:
// two servers at once, each opened from its address, keep a cookie each.
TEST(ServeSecurity, TwoServersAtOnceKeepTheirCookies) {
  SiteFolder a, b;
  ServeAt(a.site, "127.0.0.1", 8080);
  ServeAt(b.site, "127.0.0.1", 8081);
  b.site.token = "other";
  auto cookie = [](Site& site, const std::string& token) {
    HttpRequest first;
    first.method = "GET";
    first.path = "/";
    first.query = {{"token", token}};
    first.headers = {{"host", site.hosts.front()}};
    const std::string set = Answer(site, first).headers.at("Set-Cookie");
    return set.substr(0, set.find(';'));
  };
  const std::string ofA = cookie(a.site, "t0k3n"), ofB = cookie(b.site, "other");
  EXPECT_NE(ofA.substr(0, ofA.find('=')), ofB.substr(0, ofB.find('=')));
  HttpRequest page;
  page.method = "GET";
  page.path = "/";
  page.headers = {{"host", "127.0.0.1:8080"}, {"cookie", ofB + "; " + ofA}};
  EXPECT_EQ(Answer(a.site, page).status, 200);
  page.headers = {{"host", "127.0.0.1:8081"}, {"cookie", ofB + "; " + ofA}};
  EXPECT_EQ(Answer(b.site, page).status, 200);
}

// A stand whose names hold markup reaches the JSON and the chart as text;
// the table's figures are the tree list's.
TEST(ServeStands, FiguresOfEveryStandAndNamesAsText) {
  SiteFolder f;
  std::string oak = FileText(f.dir / "OAKHICK.DAT");
  oak.replace(0, 24, "<script>alert(1)<script>");
  std::ofstream(f.dir / "XSS.DAT") << oak;
  const HttpResponse r = f.Get("/api/stands");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body.find("<script"), std::string::npos);
  EXPECT_NE(r.body.find("\"property\":\"\\u003cscript\\u003ealert(1)\""), std::string::npos) << r.body;
  // MIXEDHW, OAKHICK, SLPINE, XSS; no species table nor option file.
  EXPECT_EQ(std::count(r.body.begin(), r.body.end(), '{'), 5);
  const HttpResponse svg = f.Get("/api/stand/chart", {{"file", "XSS.DAT"}, {"kind", "stocking"}});
  EXPECT_EQ(svg.type, "image/svg+xml");
  EXPECT_EQ(svg.body.find("<script"), std::string::npos);
  EXPECT_NE(svg.body.find("&lt;script&gt;alert(1), stand &lt;script&gt;"), std::string::npos);
  // The cruise of the README imported from the page: its figures as the
  // import's summary gives them, then the same in the stands table.
  const fs::path cruise = fs::path(VANDO_SOURCE_DIR) / "tests/fixtures/serve";
  const HttpResponse imp = f.Post("/api/import", {}, "",
                                  {{"trees", FileText(cruise / "TREES.CSV")}, {"stands", FileText(cruise / "STANDS.CSV")},
                                   {"write", "1"}});
  ASSERT_EQ(imp.status, 200) << imp.body;
  EXPECT_NE(imp.body.find("\"line\":11,\"column\":\"dbh\",\"value\":\"abc\""), std::string::npos) << imp.body;
  EXPECT_NE(imp.body.find("\"refused\":[\"Wet 3\"]"), std::string::npos);
  EXPECT_NE(imp.body.find("\"written\":\"NORTH_40.DAT\""), std::string::npos) << imp.body;
  const std::string stand = f.Get("/api/stand", {{"file", "NORTH_40.DAT"}}).body;
  for (const char* figure : {"\"records\":4", "\"year\":2024", "\"age\":60"})
    EXPECT_NE(stand.find(figure), std::string::npos) << figure << " in " << stand;
  auto figure = [&](const std::string& key) {
    std::smatch m;
    return std::regex_search(stand, m, std::regex("\"" + key + "\":([0-9.]+)")) ? std::stod(m[1]) : -1.0;
  };
  EXPECT_NEAR(figure("tpa"), 53.6, 0.05);
  EXPECT_NEAR(figure("ba_sqft"), 26.7, 0.05);
  EXPECT_NEAR(figure("qmd_in"), 9.6, 0.05);
  // Species by the names foresters use, as the command reads them.
  const HttpResponse named = f.Post("/api/import", {}, "",
                                    {{"trees", "stand,species,dbh,tpa\nNamed,WO,10,20\nNamed,shortleaf pine,8,30\n"},
                                     {"year", "2024"}, {"age", "40"}, {"site-group", "20"}, {"site-index", "65"}});
  ASSERT_EQ(named.status, 200) << named.body;
  EXPECT_EQ(named.body.find("\"refused\":[\"Named\"]"), std::string::npos) << named.body;
  // A figure of the import refused as the command line refuses it.
  const HttpResponse bad = f.Post("/api/import", {}, "", {{"trees", "stand,species,dbh\n"}, {"year", "x"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.body.find("--year 'x' is not a whole number 0 to 99999"), std::string::npos) << bad.body;
}

TEST(ServePlans, CheckedByThePlanReaderAndSavedOnlyWhenItReads) {
  SiteFolder f;
  const HttpResponse bad = f.Post("/api/plan/check", {{"name", "p.toml"}}, "stands = [\"OAKHICK.DAT\"]\n[options]\nA = 20\n");
  EXPECT_NE(bad.body.find("\"ok\":false"), std::string::npos);
  EXPECT_NE(bad.body.find("\"line\":3,\"key\":\"options.A\""), std::string::npos) << bad.body;
  EXPECT_NE(bad.body.find("\"toml\":{"), std::string::npos);
  EXPECT_EQ(f.Post("/api/plan", {{"name", "p.toml"}}, "stands = 3\n").status, 422);
  EXPECT_FALSE(fs::exists(f.dir / "p.toml"));
  const HttpResponse good = f.Post("/api/plan/check", {{"name", "p.toml"}}, "stands = [\"*HICK.DAT\", \"SLPINE.DAT\"]\n");
  EXPECT_NE(good.body.find("\"ok\":true"), std::string::npos) << good.body;
  EXPECT_NE(good.body.find("{\"key\":\"OAKHICK.DAT\",\"source\":\"OAKHICK.DAT\""), std::string::npos) << good.body;
  EXPECT_NE(good.body.find("\"database\":\"results.sqlite\""), std::string::npos);
  EXPECT_EQ(f.Post("/api/plan", {{"name", "../p.toml"}}, "stands = [\"OAKHICK.DAT\"]\n").status, 400);
  EXPECT_EQ(f.Post("/api/plan", {{"name", "p.txt"}}, "stands = [\"OAKHICK.DAT\"]\n").status, 400);
  // A text the plan reader refuses before TOML reads it is not given to
  // TOML either: keys nested some sixty thousand deep took all memory.
  std::string deep = "a";
  for (int i = 0; i < 60000; ++i) deep += ".a";
  const HttpResponse nested = f.Post("/api/plan/check", {{"name", "p.toml"}}, deep + " = 1\n");
  EXPECT_NE(nested.body.find("levels deep"), std::string::npos) << nested.body.substr(0, 300);
  EXPECT_NE(nested.body.find("\"toml\":null"), std::string::npos);
  // The text as TOML reads it is escaped as every other string of the JSON.
  const HttpResponse markup = f.Post("/api/plan/check", {{"name", "p.toml"}}, "stands = [\"<b>&</b>.DAT\"]\n");
  EXPECT_EQ(markup.body.find_first_of("<>&"), std::string::npos) << markup.body;
  EXPECT_NE(markup.body.find("\\u003cb\\u003e\\u0026"), std::string::npos) << markup.body;
}

// A plan of the page reads and writes inside the served folder only, and
// reads nothing outside it to find that out: no file outside is listed,
// quoted or written, whether named outright or through a link.
TEST(ServePlans, APlanOfThePageNamesNoFileOutsideTheFolder) {
  SiteFolder f;
  TestFolder outside;
  const std::string o = outside.dir.string(), up = "../" + outside.dir.filename().string();
  std::ofstream(outside.dir / "secret.csv") << "stand,species,dbh\nSECRET,WO,ten\n";
  std::ofstream(outside.dir / "ROVOZED.DAT") << "SECRET SPECIES TABLE\n";
  fs::copy_file(f.dir / "OAKHICK.DAT", outside.dir / "FAR.DAT");
  fs::create_directories(f.dir / "sub");
  fs::create_symlink(outside.dir, f.dir / "away");
  fs::create_symlink(outside.dir / "FAR.DAT", f.dir / "sub/NEAR.DAT");
  const std::string oak = "stands = [\"OAKHICK.DAT\"]\n";
  struct Case { std::string text, key; } cases[] = {
      {"stands = [\"" + o + "/*.DAT\"]\n", "stands"},
      {"stands = [\"" + up + "/FAR.DAT\"]\n", "stands"},
      {"stands = [\"away/*.DAT\"]\n", "stands"},
      {"stands = [\"sub/*.DAT\"]\n", "stands"},
      {"trees_csv = \"" + o + "/secret.csv\"\n", "trees_csv"},
      {"trees_csv = \"away/secret.csv\"\n", "trees_csv"},
      {oak + "species_table = \"" + up + "/ROVOZED.DAT\"\n", "species_table"},
      {oak + "[output]\ndatabase = \"" + o + "/x.sqlite\"\n", "output.database"},
      {oak + "[output]\ndatabase = \"../x.sqlite\"\n", "output.database"},
      {oak + "[output]\ncsv = \"away/csv\"\n", "output.csv"},
      {oak + "[output]\ncharts = \"" + o + "\"\n", "output.charts"},
  };
  for (const Case& c : cases) {
    const HttpResponse check = f.Post("/api/plan/check", {{"name", "p.toml"}}, c.text);
    EXPECT_NE(check.body.find("\"ok\":false,\"error\":{\"line\":"), std::string::npos) << c.text << check.body;
    EXPECT_NE(check.body.find("\"key\":\"" + c.key + "\",\"message\":"), std::string::npos) << c.text << check.body;
    EXPECT_NE(check.body.find("outside the served folder"), std::string::npos) << c.text << check.body;
    EXPECT_EQ(check.body.find("SECRET"), std::string::npos) << c.text << check.body;
    EXPECT_EQ(check.body.find("\"plan\":{"), std::string::npos) << c.text << check.body;
    EXPECT_EQ(f.Post("/api/plan", {{"name", "p.toml"}}, c.text).status, 422) << c.text;
    EXPECT_FALSE(fs::exists(f.dir / "p.toml"));
    // A plan written beside the server (by hand, for vando run) is not run from the page.
    std::ofstream(f.dir / "far.toml") << c.text;
    const HttpResponse run = f.Post("/api/runs", {{"plan", "far.toml"}}, "");
    EXPECT_EQ(run.status, 422) << c.text << run.body;
    EXPECT_NE(f.Get("/api/runs", {{"plan", "far.toml"}}).body.find("outside the served folder"), std::string::npos);
  }
  // The database a plan writes when it names none, a link out.
  fs::create_symlink(outside.dir / "x.sqlite", f.dir / "results.sqlite");
  const HttpResponse linked = f.Post("/api/plan/check", {{"name", "p.toml"}}, oak);
  EXPECT_NE(linked.body.find("\"key\":\"output.database\",\"message\":\"\\\"results.sqlite\\\" is outside"),
            std::string::npos) << linked.body;
  EXPECT_TRUE(f.site.runs.empty());
  EXPECT_FALSE(fs::exists(outside.dir / "x.sqlite"));
  EXPECT_FALSE(fs::exists(f.dir.parent_path() / "x.sqlite"));
  // Names that stay inside, through ".." or a link, are a plan's as before.
  fs::create_symlink("../OAKHICK.DAT", f.dir / "sub/OAK.DAT");
  const HttpResponse inside =
      f.Post("/api/plan/check", {{"name", "p.toml"}},
             "stands = [\"sub/../SLPINE.DAT\", \"sub/OAK.DAT\"]\n[output]\ndatabase = \"sub/r.sqlite\"\n");
  EXPECT_NE(inside.body.find("\"ok\":true"), std::string::npos) << inside.body;
}

// A plan run in the process as vando run runs it; the routes read its
// database back, row for row, and nothing of a request becomes SQL.
TEST(ServeResults, TablesYearsAndChartsOfARun) {
  SiteFolder f;
  std::ofstream(f.dir / "p.toml") << "stands = [\"OAKHICK.DAT\", \"SLPINE.DAT\"]\n[options]\nC = 2\nH = 1\n"
                                     "[acres]\n\"OAKHICK.DAT\" = 20\n"
                                     "[[management]]\ncycle = 1\naction = \"thin\"\norder = \"below\"\nbasal_area = 70\n";
  RunArgs args;
  args.plan = (f.dir / "p.toml").string();
  args.jobs = 2;
  std::ostringstream out, err;
  ASSERT_EQ(RunPlan(args, kShippedData, out, err, false, "test"), 0) << err.str();
  const HttpResponse rows = f.Get("/api/results/table", {{"db", "results.sqlite"}, {"run", "1"}, {"table", "summary"},
                                                         {"stand", "OAKHICK.DAT"}, {"format", "csv"}});
  ASSERT_EQ(rows.status, 200) << rows.body;
  // The same rows as sqlite3 gives them: BEFORE, BEFORE, CUT, AFTER, BEFORE.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((f.dir / "results.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT status, ba_sqft FROM summary WHERE stand_key = 'OAKHICK.DAT' ORDER BY rowid", -1, &q, nullptr);
  std::vector<std::string> want;
  while (sqlite3_step(q) == SQLITE_ROW) want.push_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  sqlite3_close(db);
  EXPECT_EQ(want, (std::vector<std::string>{"BEFORE", "BEFORE", "CUT", "AFTER", "BEFORE"}));
  std::istringstream csv(rows.body);
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line.rfind("run_id,stand_key,property,stand,year,age,cycle,status,", 0), 0u) << line;
  std::vector<std::string> got;
  while (std::getline(csv, line)) got.push_back(std::regex_replace(line, std::regex("^([^,]*,){7}([A-Z]+),.*\r?$"), "$2"));
  EXPECT_EQ(got, want);
  // The year after the thinning: each stand once, after its cut.
  const std::string year = f.Get("/api/results/year", {{"db", "results.sqlite"}, {"run", "1"}, {"year", "2034"}}).body;
  EXPECT_EQ(std::count(year.begin(), year.end(), '['), 4) << year;  // columns, rows, and two rows
  EXPECT_NE(year.find("\"OAKHICK.DAT\""), std::string::npos);
  EXPECT_NE(year.find("\"AFTER\""), std::string::npos);
  EXPECT_EQ(year.find("\"CUT\""), std::string::npos);
  // The tract's tables are the run's too, though no stand's.
  const std::string run = f.Get("/api/results", {{"db", "results.sqlite"}, {"run", "1"}}).body;
  EXPECT_NE(run.find("\"tract_summary\""), std::string::npos) << run;
  const std::string tract = f.Get("/api/results/table", {{"db", "results.sqlite"}, {"run", "1"}, {"table", "tract_summary"}}).body;
  EXPECT_NE(tract.find("\"tract_group\""), std::string::npos) << tract;
  EXPECT_NE(tract.find("\"ALL\",2034,\"CUT\""), std::string::npos) << tract;
  EXPECT_EQ(f.Get("/api/results/table", {{"db", "results.sqlite"}, {"run", "1"}, {"table", "tract_summary"},
                                          {"stand", "OAKHICK.DAT"}}).status, 404);
  // A table named by the request is one of the database's, or nothing.
  for (const char* t : {"summary; DROP TABLE runs", "runs", "sqlite_master", "\"summary\""})
    EXPECT_EQ(f.Get("/api/results/table", {{"db", "results.sqlite"}, {"run", "1"}, {"table", t}}).status, 404) << t;
  EXPECT_EQ(f.Get("/api/results/table", {{"db", "results.sqlite"}, {"run", "1 OR 1=1"}, {"table", "summary"}}).status, 400);
  // The charts from the database, and two runs compared.
  const HttpResponse chart = f.Get("/api/results/chart", {{"db", "results.sqlite"}, {"run", "1"}, {"stand", "OAKHICK.DAT"}, {"kind", "yield"}});
  EXPECT_NE(chart.body.find(">OZARK UPLANDS, stand OAKHICK: growth and yield</text>"), std::string::npos);
  EXPECT_EQ(f.Get("/api/results/compare", {{"db", "results.sqlite"}, {"run", "1"}, {"run2", "1"}, {"stand", "OAKHICK.DAT"}}).status, 200);
  EXPECT_EQ(f.Get("/api/results/chart", {{"db", "OAKHICK.DAT"}, {"run", "1"}, {"stand", "x"}, {"kind", "yield"}}).status, 422);
  // The run's state: finished and current; a stand file changed since: stale.
  const std::string runs = f.Get("/api/runs", {{"plan", "p.toml"}}).body;
  EXPECT_NE(runs.find("\"total\":2,\"done\":2,\"failed\":0"), std::string::npos) << runs;
  EXPECT_NE(runs.find("\"stale\":false"), std::string::npos) << runs;
  fs::last_write_time(f.dir / "SLPINE.DAT", fs::file_time_type::clock::now() + std::chrono::hours(1));
  const std::string stale = f.Get("/api/runs", {{"plan", "p.toml"}}).body;
  EXPECT_NE(stale.find("\"stale\":true,\"stale_why\":\"SLPINE.DAT changed since the run\""), std::string::npos) << stale;
  std::ofstream(f.dir / "p.toml", std::ios::app) << "# another text\n";
  const std::string changed = f.Get("/api/runs", {{"plan", "p.toml"}}).body;
  EXPECT_NE(changed.find("the plan changed since its last run"), std::string::npos) << changed;
  // A database damaged where the summary's rows lie: the rows that read are
  // not passed off as the whole table.
  ASSERT_EQ(sqlite3_open((f.dir / "results.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "SELECT (SELECT rootpage FROM sqlite_master WHERE name = 'summary'), "
                         "(SELECT page_size FROM pragma_page_size)", -1, &q, nullptr);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  const long long page = (sqlite3_column_int64(q, 0) - 1) * sqlite3_column_int64(q, 1);
  sqlite3_finalize(q);
  sqlite3_close(db);
  fs::copy_file(f.dir / "results.sqlite", f.dir / "damaged.sqlite");
  {
    std::fstream damage(f.dir / "damaged.sqlite", std::ios::in | std::ios::out | std::ios::binary);
    damage.seekp(page + 8);
    damage << std::string(64, '\xff');  // the page's cell pointers, past its end
  }
  for (const auto& [route, query] : std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
           {"/api/results/table", {{"table", "summary"}, {"format", "csv"}}},
           {"/api/results/year", {{"year", "2034"}}},
           {"/api/results/chart", {{"stand", "OAKHICK.DAT"}, {"kind", "yield"}}}}) {
    auto withDb = query;
    withDb["db"] = "damaged.sqlite", withDb["run"] = "1";
    const HttpResponse r = f.Get(route, withDb);
    EXPECT_EQ(r.status, 422) << route << ": " << r.body.substr(0, 200);
    EXPECT_NE(r.body.find("damaged.sqlite: database disk image is malformed"), std::string::npos) << route;
  }
}

TEST(ServeRuns, ASecondRunOfAPlanGoingOnIsRefused) {
  SiteFolder f;
  std::ofstream(f.dir / "p.toml") << "stands = [\"OAKHICK.DAT\"]\n";
  auto job = std::make_shared<RunJob>();
  job->plan = "p.toml";
  job->running = true;
  job->pid = 0x7fffffff;  // no process: nothing is signalled by this test
  f.site.runs["p.toml"] = job;
  const HttpResponse r = f.Post("/api/runs", {{"plan", "p.toml"}}, "");
  EXPECT_EQ(r.status, 409);
  EXPECT_NE(r.body.find("a run of p.toml is going on"), std::string::npos);
  job->running = false;
  EXPECT_EQ(f.Post("/api/runs/cancel", {{"plan", "p.toml"}}, "").status, 409);
  EXPECT_EQ(f.Post("/api/runs", {{"plan", "../p.toml"}}, "").status, 404);
  // The same plan by another name of it is the same plan.
  job->running = true;
  for (const char* alias : {"./p.toml", ".//p.toml"}) {
    const HttpResponse again = f.Post("/api/runs", {{"plan", alias}}, "");
    EXPECT_EQ(again.status, 409) << alias << ": " << again.body;
  }
  EXPECT_NE(f.Get("/api/runs", {{"plan", "./p.toml"}}).body.find("\"state\":\"running\""), std::string::npos);
  job->running = false;
}

}  // namespace
}  // namespace vando
