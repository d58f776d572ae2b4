// A request and its answer as the routes see them, and what the HTTP
// module (cpp-httplib, in vando-serve.so, loaded by `vando serve` only)
// offers the program: plain records, nothing that throws across the
// boundary.
#pragma once

#include <map>
#include <string>

namespace vando {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // decoded, without the query
  std::map<std::string, std::string> query;    // decoded
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::map<std::string, std::string> fields;   // a multipart form's parts by name
  std::string remote;                          // the peer's address
};

struct HttpResponse {
  int status = 200;
  std::string type = "application/json";
  std::string body;
  std::map<std::string, std::string> headers;
};

// Answers one request; called by the server's threads at once.
using HttpHandler = void (*)(const HttpRequest& request, HttpResponse& response, void* context);

constexpr int kServeApiVersion = 1;

struct ServeApi {
  int version;  // kServeApiVersion of the module's build
  // Binds host:port (0: any free port), then calls `bound` with the port
  // and serves until `stop` is called; 0 when the server ended by stop, 1
  // when it could not bind (error says why).
  int (*serve)(const char* host, int port, std::size_t maxBody, HttpHandler handler, void* context,
               void (*bound)(int port, void* context), char* error, std::size_t errorSize);
  void (*stop)();
};

}  // namespace vando

extern "C" const vando::ServeApi* vando_serve_api();
