// The HTTP server of `vando serve`, a module of its own: cpp-httplib and
// the libraries under it (OpenSSL, brotli, zlib) are mapped only by the
// server, never by a dialogue or a plan run.
#include <httplib.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "serve/http.h"

namespace vando {
namespace {

std::mutex gLock;
httplib::Server* gServer = nullptr;

HttpRequest Converted(const httplib::Request& rq) {
  HttpRequest in;
  in.method = rq.method;
  in.path = rq.path;
  for (const auto& [k, v] : rq.params) in.query.emplace(k, v);
  for (const auto& [k, v] : rq.headers) {
    std::string key = k;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    in.headers.emplace(key, v);
  }
  in.remote = rq.remote_addr;
  return in;
}

void Answer(const HttpRequest& in, httplib::Response& rs, HttpHandler handler, void* context) {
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

void Refuse(httplib::Response& rs, int status, const char* why) {
  rs.status = status;
  rs.set_header("Connection", "close");  // what is left of the body is not read
  rs.set_content(why, "text/plain; charset=utf-8");
}

// A request with a body: read here, not by the library, so that the bound
// holds however the body comes (a length, chunks, compressed) and counts
// the bytes as they are after decompression.
void HandleWithBody(const httplib::Request& rq, httplib::Response& rs, const httplib::ContentReader& read,
                    std::size_t maxBody, HttpHandler handler, void* context) {
  HttpRequest in = Converted(rq);
  std::size_t total = 0;
  const std::string length = rq.get_header_value("Content-Length");
  unsigned long long declared = 0;
  std::from_chars(length.data(), length.data() + length.size(), declared);
  bool tooLarge = declared > maxBody;
  auto take = [&](std::string& into, const char* data, std::size_t n) {
    total += n;
    if (total > maxBody) {
      tooLarge = true;
      return false;
    }
    into.append(data, n);
    return true;
  };
  // Neither a length nor chunks: no body (a POST of a script that sends none).
  bool whole = true;
  if (!tooLarge && (rq.has_header("Content-Length") || rq.has_header("Transfer-Encoding"))) {
    if (rq.is_multipart_form_data()) {
      std::vector<std::pair<std::string, std::string>> parts;
      whole = read(
          [&](const httplib::MultipartFormData& part) {
            parts.push_back({part.name, ""});
            return true;
          },
          [&](const char* data, std::size_t n) { return !parts.empty() && take(parts.back().second, data, n); });
      for (auto& [name, content] : parts) in.fields.emplace(name, std::move(content));
    } else {
      whole = read([&](const char* data, std::size_t n) { return take(in.body, data, n); });
    }
  }
  if (tooLarge) return Refuse(rs, 413, "the request is larger than the server takes\n");
  if (!whole) return Refuse(rs, 400, "the request's body does not read\n");
  Answer(in, rs, handler, context);
}

int Serve(const char* host, int port, std::size_t maxBody, HttpHandler handler, void* context,
          void (*bound)(int, void*), char* error, std::size_t errorSize) {
  httplib::Server server;
  server.set_payload_max_length(maxBody);
  server.set_keep_alive_max_count(100);
  // An answer is written as its head, then its body: without this, the body
  // waits for the browser's delayed acknowledgement of the head (some 40 ms
  // on every request of a kept connection).
  server.set_tcp_nodelay(true);
  auto route = [&](const httplib::Request& rq, httplib::Response& rs) { Answer(Converted(rq), rs, handler, context); };
  auto withBody = [&](const httplib::Request& rq, httplib::Response& rs, const httplib::ContentReader& read) {
    HandleWithBody(rq, rs, read, maxBody, handler, context);
  };
  // Every method to the one handler, which answers each itself.
  const char* any = ".*";
  server.Get(any, route);
  server.Post(any, withBody);
  server.Put(any, withBody);
  server.Delete(any, withBody);
  server.Patch(any, withBody);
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
