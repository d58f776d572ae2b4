// Pictures are never written over: a stem's files are created new, as
// STEM.EXT, else STEM-2.EXT, STEM-3.EXT ...
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vando {

// A file made here and now, open for writing: never one that was there,
// nor the target of a link of that name. Null, with errno, when it cannot
// be made (EEXIST: something of that name is there).
std::FILE* CreateNewFile(const std::filesystem::path& path);

struct NewFiles {
  std::string base;                 // "oak-guide-2010-2"; empty when none was made
  std::vector<std::FILE*> files;    // open for writing, one per extension, in order
};

// Creates one file for each of `exts` (".png") under the first base none of
// whose files exists yet; `error` says why when none could be made.
NewFiles CreateNewFiles(const std::filesystem::path& folder, const std::string& stem,
                        const std::vector<std::string>& exts, std::string& error);

}  // namespace vando
