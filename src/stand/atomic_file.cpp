#include "stand/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vando {
namespace {

int WriteAll(int fd, const std::string& content) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno != EINTR) return errno;
      continue;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A folder that refuses new files may still let its files be written: the
// one case where the target is rewritten in place. `why` is the reason the
// temporary file could not be made, returned when this fails too.
int RewriteInPlace(const std::filesystem::path& target, const std::string& content, int why) {
  int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return why;
  struct stat st;
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : why;
  if (err == 0 && ::ftruncate(fd, 0) != 0) err = errno;
  if (err == 0) err = WriteAll(fd, content);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace

int WriteFileAtomically(const std::filesystem::path& target, const std::string& content) {
  std::filesystem::path dir = target.parent_path();
  std::string tmpl = (dir.empty() ? std::filesystem::path(".") : dir) / ".vando-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return RewriteInPlace(target, content, errno);
  int err = WriteAll(fd, content);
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
