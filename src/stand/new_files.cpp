#include "stand/new_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vando {

std::FILE* CreateNewFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = err;
  }
  return f;
}

NewFiles CreateNewFiles(const std::filesystem::path& folder, const std::string& stem,
                        const std::vector<std::string>& exts, std::string& error) {
  for (int n = 1; n < 1000; ++n) {
    NewFiles made{stem + (n > 1 ? "-" + std::to_string(n) : ""), {}};
    int failure = 0;
    std::string failed;
    for (const std::string& ext : exts) {
      const std::filesystem::path path = folder / (made.base + ext);
      std::FILE* f = CreateNewFile(path);
      if (!f) {
        failure = errno;
        failed = path.string();
        break;
      }
      made.files.push_back(f);
    }
    if (made.files.size() == exts.size()) return made;
    for (std::size_t i = 0; i < made.files.size(); ++i) {
      std::fclose(made.files[i]);
      std::filesystem::remove(folder / (made.base + exts[i]));
    }
    if (failure == EEXIST) continue;
    error = failed + ": " + std::strerror(failure);
    return {};
  }
  error = stem + ": too many files of that name";
  return {};
}

}  // namespace vando
