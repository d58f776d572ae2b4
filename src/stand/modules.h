// The program's modules: shared objects beside it that only some runs
// load (cairo for the charts, the HTTP server of `vando serve`), so that
// a dialogue run maps none of the libraries under them.
#pragma once

#include <string>

namespace vando {

// Loads `module` ("vando-cairo.so") from beside the program, from where an
// install puts it (PREFIX/lib/vando) or from the build folder, and returns
// its function `entry`; null, and `error` says why, when it cannot. A
// module once loaded stays loaded.
void* ModuleEntry(const char* module, const char* entry, std::string& error);

}  // namespace vando
