// The program's modules: shared objects beside it that only some runs
// load (cairo for the charts, the HTTP server of `vando serve`), so that
// a dialogue run maps none of the libraries under them.
#pragma once

#include <filesystem>
#include <string>

namespace vando {

// Loads `module` ("vando-cairo.so") from beside the program, from where an
// install puts it (PREFIX/lib/vando) or, for a program of the build, from
// the build folder, and returns its function `entry`; null, and `error`
// says why, when it cannot. The first of those places that holds anything
// of that name is the one loaded. A module once loaded stays loaded.
void* ModuleEntry(const char* module, const char* entry, std::string& error);

// The same for the module at `place`: a file that is empty, cut short, of
// another machine or no shared object at all is named, never loaded.
void* ModuleAt(const std::filesystem::path& place, const char* entry, std::string& error);

}  // namespace vando
