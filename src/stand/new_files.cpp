/*
 * Writes a set of files under one shared base, trying stem, stem-2 and so on to stem-999. Each
 * base gets a look at every name first, then the writing, and a failed write removes the set's
 * earlier files. Only a taken name leads to the next base; another error ends the search.
 */
#include "stand/new_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "stand/atomic_file.h"

namespace vando {

std::string NewFilesWritten::Why() const { return failed + ": " + std::strerror(error); }

NewFilesWritten WriteNewFiles(const std::filesystem::path& folder, const std::string& stem,
                              const std::vector<NewFile>& files) {
  for (int n = 1; n < 1000; ++n) {
    NewFilesWritten made{stem + (n > 1 ? "-" + std::to_string(n) : ""), "", 0};
    bool taken = false;
    for (const NewFile& f : files) {
      const std::filesystem::path path = folder / (made.base + f.ext);
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0) {
        taken = true;
      } else if (errno != ENOENT) {
        return {"", path.string(), errno};
      }
    }
    if (taken) continue;
    std::vector<std::filesystem::path> written;
    for (const NewFile& f : files) {
      const std::filesystem::path path = folder / (made.base + f.ext);
      made.error = WriteNewFile(path, f.bytes);
      if (made.error != 0) {
        made.failed = path.string();
        break;
      }
      written.push_back(path);
    }
    if (made.error == 0) return made;
    // Errors of the removal go into ec, so made.error still holds the errno of the failed write.
    std::error_code ec;
    for (const std::filesystem::path& w : written) std::filesystem::remove(w, ec);
    // Made by another at the same moment: the next base.
    if (made.error == EEXIST) continue;
    // An empty base tells the caller that the set was not written.
    made.base.clear();
    return made;
  }
  return {"", (folder / stem).string(), EEXIST};
}

}  // namespace vando
