// `vando serve [FOLDER] [--port N] [--host ADDR]`: the folder's stands,
// cruises, plans and results in a browser, on this machine only unless
// asked.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace vando {

// argv[0] is "serve". `data`: the installed default data; `web`: the
// page's files. Runs until SIGINT or SIGTERM; the exit status.
int ServeCommand(int argc, const char* const* argv, const std::filesystem::path& data,
                 const std::filesystem::path& web, std::ostream& out, std::ostream& err);

// 48 hexadecimal digits from the system's random source.
std::string NewToken();

}  // namespace vando
