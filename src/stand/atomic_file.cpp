#include "stand/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vando {

int WriteFileAtomically(const std::filesystem::path& target, const std::string& content) {
  std::filesystem::path dir = target.parent_path();
  std::string tmpl = (dir.empty() ? std::filesystem::path(".") : dir) / ".vando-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return errno;
  const char* data = content.data();
  std::size_t left = content.size();
  int err = 0;
  while (left > 0 && err == 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private; give it the mode a plain create would.
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (err == 0 && ::fchmod(fd, 0666 & ~mask) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(tmpl.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(tmpl.c_str());
  return err;
}

}  // namespace vando
