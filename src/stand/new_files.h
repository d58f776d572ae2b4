// Pictures are never written over: a stem's files are created new, as
// STEM.EXT, else STEM-2.EXT, STEM-3.EXT ...
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vando {

struct NewFiles {
  std::string base;                 // "oak-guide-2010-2"; empty when none was made
  std::vector<std::FILE*> files;    // open for writing, one per extension, in order
};

// Creates one file for each of `exts` (".png") under the first base none of
// whose files exists yet; `error` says why when none could be made.
NewFiles CreateNewFiles(const std::filesystem::path& folder, const std::string& stem,
                        const std::vector<std::string>& exts, std::string& error);

}  // namespace vando
