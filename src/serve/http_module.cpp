// The HTTP server of `vando serve`, a module of its own: cpp-httplib and
// the libraries under it (OpenSSL, brotli, zlib) are mapped only by the
// server, never by a dialogue or a plan run.
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "serve/http.h"

namespace vando {
namespace {

std::mutex gLock;
httplib::Server* gServer = nullptr;

void Handle(const httplib::Request& rq, httplib::Response& rs, HttpHandler handler, void* context) {
  HttpRequest in;
  in.method = rq.method;
  in.path = rq.path;
  for (const auto& [k, v] : rq.params) in.query.emplace(k, v);
  for (const auto& [k, v] : rq.headers) {
    std::string key = k;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    in.headers.emplace(key, v);
  }
  in.body = rq.body;
  for (const auto& [k, f] : rq.files) in.fields.emplace(k, f.content);
  in.remote = rq.remote_addr;
  HttpResponse out;
  try {
    handler(in, out, context);
  } catch (...) {
    out = HttpResponse{};
    out.status = 500;
    out.type = "text/plain";
    out.body = "internal error\n";
  }
  rs.status = out.status;
  for (const auto& [k, v] : out.headers) rs.set_header(k, v);
  rs.set_content(out.body, out.type);
}

int Serve(const char* host, int port, std::size_t maxBody, HttpHandler handler, void* context,
          void (*bound)(int, void*), char* error, std::size_t errorSize) {
  httplib::Server server;
  server.set_payload_max_length(maxBody);
  server.set_keep_alive_max_count(100);
  auto route = [&](const httplib::Request& rq, httplib::Response& rs) { Handle(rq, rs, handler, context); };
  // Every method to the one handler, which answers each itself.
  const char* any = ".*";
  server.Get(any, route);
  server.Post(any, route);
  server.Put(any, route);
  server.Delete(any, route);
  server.Patch(any, route);
  server.Options(any, route);
  const int got = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (got < 0) {
    std::snprintf(error, errorSize, "cannot listen on %s:%d", host, port);
    return 1;
  }
  {
    std::lock_guard lock(gLock);
    gServer = &server;
  }
  bound(got, context);
  server.listen_after_bind();
  std::lock_guard lock(gLock);
  gServer = nullptr;
  return 0;
}

void Stop() {
  std::lock_guard lock(gLock);
  if (gServer) gServer->stop();
}

const ServeApi kApi = {kServeApiVersion, Serve, Stop};

}  // namespace
}  // namespace vando

extern "C" const vando::ServeApi* vando_serve_api() { return &vando::kApi; }
