/*
 * Turns one parsed request into one response for the local web server. Answer passes the request
 * to Routed, then adds the same protective headers to whatever comes back, refusals included.
 * Routed checks the Host header first and the token next, and only then looks for a page file or
 * an API route, so no route handler runs for a request that failed those checks. The token, port
 * and accepted hosts are read from the shared Site; ServeAt fills in the hosts and port and leaves
 * the token alone.
 */
#include "serve/site.h"

#include <arpa/inet.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "serve/json.h"
#include "text/escape.h"

namespace vando {
namespace {

// A browser keeps one cookie of a name for a host whatever its port: each
// port's server has a name of its own, so that two at once do not take
// each other's place.
std::string CookieName(const Site& site) {
  // Port 8081 gives "vando_token_8081"; a port of 0 gives the bare name.
  return site.port ? "vando_token_" + std::to_string(site.port) : "vando_token";
}
constexpr const char* kTokenHeader = "x-vando-token";

// Compared in time that does not depend on where they differ.
bool SameToken(const std::string& a, const std::string& b) {
  // An empty token matches nothing, not even another empty one. Header, CookieToken and Param
  // return "" for a missing value, so an absent token can't pass as a match.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char d = 0;
  // Differing bits pile up in d and the loop runs to the end; an early exit would let the timing
  // tell how many leading characters were right.
  for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

// The lookup is exact, so names must be given in the lower case in which the headers are keyed. A
// missing header and an empty one both give "".
std::string Header(const HttpRequest& rq, const std::string& name) {
  auto it = rq.headers.find(name);
  return it == rq.headers.end() ? "" : it->second;
}

std::string CookieToken(const Site& site, const HttpRequest& rq) {
  const std::string cookies = Header(rq, "cookie");
  // The "=" is part of the match, so "vando_token" does not also match a cookie called
  // "vando_token_8080".
  const std::string want = CookieName(site) + "=";
  std::size_t at = 0;
  while (at < cookies.size()) {
    const std::size_t b = cookies.find_first_not_of(' ', at);
    if (b == std::string::npos) break;
    std::size_t e = cookies.find(';', b);
    if (e == std::string::npos) e = cookies.size();
    const std::string_view c(cookies.data() + b, e - b);
    if (c.substr(0, want.size()) == want) return std::string(c.substr(want.size()));
    // For "other=1; vando_token=t0k3n" the first pass ends at the semicolon at 7 and resumes at 8;
    // the next skips the space and matches from 9.
    at = e + 1;
  }
  return "";
}

HttpResponse Text(int status, const std::string& text) {
  HttpResponse r;
  r.status = status;
  r.type = "text/plain; charset=utf-8";
  r.body = text + "\n";
  return r;
}

// The page's files, by name: nothing else of the page's folder is served.
struct PageFile {
  const char* path;
  const char* file;
  const char* type;
};
constexpr PageFile kPage[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/app.js", "app.js", "text/javascript; charset=utf-8"},
    {"/style.css", "style.css", "text/css; charset=utf-8"},
};

HttpResponse Page(const Site& site, const PageFile& f) {
  std::ifstream in(site.web / f.file, std::ios::binary);
  if (!in) return Text(500, std::string("the page's file ") + f.file + " is not installed");
  std::ostringstream s;
  s << in.rdbuf();
  HttpResponse r;
  r.type = f.type;
  r.body = s.str();
  // The page's script reads the token here to sign its changes.
  const std::string mark = "{{TOKEN}}";
  // Only the first mark is replaced. The token is escaped because it lands inside an attribute of
  // the HTML.
  if (const std::size_t at = r.body.find(mark); at != std::string::npos)
    r.body.replace(at, mark.size(), XmlEscape(site.token));
  // The body may hold the token, so no cache should keep a copy.
  r.headers["Cache-Control"] = "no-store";
  return r;
}

struct Route {
  const char* method;
  const char* path;
  HttpResponse (*answer)(Site&, const HttpRequest&);
};
constexpr Route kRoutes[] = {
    {"GET", "/api/stands", StandsRoute},
    {"GET", "/api/stand", StandRoute},
    {"GET", "/api/stand/chart", StandChartRoute},
    {"POST", "/api/import", ImportRoute},
    {"GET", "/api/plans", PlansRoute},
    {"GET", "/api/plan", PlanRoute},
    {"POST", "/api/plan/check", PlanCheckRoute},
    {"PUT", "/api/plan", PlanSaveRoute},
    {"POST", "/api/plan", PlanSaveRoute},
    {"GET", "/api/runs", RunsRoute},
    {"POST", "/api/runs", RunStartRoute},
    {"POST", "/api/runs/cancel", RunCancelRoute},
    {"GET", "/api/results", ResultsRoute},
    {"GET", "/api/results/stands", ResultStandsRoute},
    {"GET", "/api/results/table", ResultTableRoute},
    {"GET", "/api/results/year", ResultYearRoute},
    {"GET", "/api/results/chart", ResultChartRoute},
    {"GET", "/api/results/compare", CompareChartRoute},
    {"GET", "/api/download", DownloadRoute},
    {"GET", "/api/files", FilesRoute},
};

HttpResponse Security(int status, const std::string& why) {
  HttpResponse r = Text(status, why);
  return r;
}

}  // namespace

std::string Param(const HttpRequest& rq, const std::string& name) {
  auto it = rq.query.find(name);
  return it == rq.query.end() ? "" : it->second;
}

HttpResponse JsonAnswer(const std::string& json, int status) {
  HttpResponse r;
  r.status = status;
  r.type = "application/json";
  r.body = json;
  return r;
}

// Refusals from routing are JSON with an "error" key, unlike the plain text given when the host or
// token check fails.
HttpResponse Refusal(int status, const std::string& why) {
  Json j;
  j.Open('{').Key("error").Str(why).Close('}');
  return JsonAnswer(j.str(), status);
}

namespace {

// A page of another site that a name of ours resolves to (DNS rebinding)
// comes with its own Host.
bool HostAccepted(const Site& site, std::string host) {
  // A browser leaves out the port 80 of http.
  if (site.port == 80 && (host.empty() || host.back() == ']' || host.find(':') == std::string::npos)) host += ":80";
  for (const std::string& h : site.hosts)
    if (h == host) return true;
  const std::string at = ":" + std::to_string(site.port);
  // Past this test the host ends in our port and has at least one character before it.
  if (!site.anyAddress || host.size() <= at.size() || host.compare(host.size() - at.size(), at.size(), at) != 0)
    return false;
  const std::string name = host.substr(0, host.size() - at.size());
  // Large enough for either family's address; only whether the parse succeeds matters, the result
  // is dropped.
  in6_addr address;
  if (name.size() > 2 && name.front() == '[' && name.back() == ']')
    return inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), &address) == 1;
  // A host name fails to parse and is refused, as is a short form such as "1.2.3", since inet_pton
  // wants four decimal parts.
  return inet_pton(AF_INET, name.c_str(), &address) == 1;
}

HttpResponse Routed(Site& site, const HttpRequest& rq) {
  if (!HostAccepted(site, Header(rq, "host")))
    return Security(403, "forbidden: this server answers only to " + site.hosts.front());

  const std::string header = Header(rq, kTokenHeader);
  const bool signedRequest = SameToken(header, site.token);
  const bool cookie = SameToken(CookieToken(site, rq), site.token);
  // Reads may rely on the cookie alone; everything else counts as a change and must carry the
  // header.
  const bool change = rq.method != "GET" && rq.method != "HEAD";
  if (change && rq.method != "POST" && rq.method != "PUT") return Security(405, "method not allowed");
  // A change needs the token in a header, which no form of another site can send.
  if (change && !signedRequest) return Security(403, "forbidden: a change needs the token in the X-Vando-Token header");
  if (!change && !signedRequest && !cookie) {
    // The first visit: the token of the printed address becomes a cookie.
    if (rq.path == "/" && SameToken(Param(rq, "token"), site.token)) {
      // The redirect to "/" takes the token out of the address shown. The cookie is HttpOnly, so
      // scripts get the token from the page's text instead.
      HttpResponse r = Text(303, "see /");
      r.headers["Location"] = "/";
      r.headers["Set-Cookie"] = CookieName(site) + "=" + site.token + "; Path=/; HttpOnly; SameSite=Strict";
      return r;
    }
    return Security(403, "forbidden: open the address vando serve printed, with its token");
  }
  for (const PageFile& f : kPage)
    if (rq.method == "GET" && rq.path == f.path) return Page(site, f);
  for (const Route& r : kRoutes)
    if (rq.method == r.method && rq.path == r.path) {
      HttpResponse out = r.answer(site, rq);
      out.headers["Cache-Control"] = "no-store";
      return out;
    }
  // The path exists but not for this method: 405 rather than 404.
  for (const Route& r : kRoutes)
    if (rq.path == r.path) return Refusal(405, rq.method + " is not an answer of " + rq.path);
  return Refusal(404, "no such page: " + rq.path);
}

}  // namespace

// Replaces the accepted hosts, so it can be called again for another address. An IPv6 address is
// bracketed, as browsers send it: "::1" on 8080 becomes "[::1]:8080". The served address stays
// first because the refusal message quotes hosts.front().
void ServeAt(Site& site, const std::string& host, int port) {
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  const std::string at = ":" + std::to_string(port);
  site.hosts = {shown + at};
  site.port = port;
  site.anyAddress = host == "0.0.0.0" || host == "::";
  if (host == "127.0.0.1" || site.anyAddress) site.hosts.push_back("localhost" + at);
  if (host == "localhost") site.hosts.push_back("127.0.0.1" + at);
}

HttpResponse Answer(Site& site, const HttpRequest& rq) {
  HttpResponse r = Routed(site, rq);
  // Nothing of the page's is loaded from elsewhere, nor is it framed.
  r.headers["Content-Security-Policy"] =
      "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; frame-ancestors 'none'";
  r.headers["X-Content-Type-Options"] = "nosniff";
  r.headers["Referrer-Policy"] = "no-referrer";
  return r;
}

}  // namespace vando
