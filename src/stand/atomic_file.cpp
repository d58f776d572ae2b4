#include "stand/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vando {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kPrefix = ".vando-";
constexpr std::size_t kRandomLetters = 6;
// Upper case and digits first: the program's own marks of that shape
// (".vando-charts") are lower-case words, and a temporary never is one.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kNotLower = 36;

std::string RandomLetters() {
  unsigned char bytes[kRandomLetters] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      // No random source: a name from the clock, which O_EXCL keeps safe all the same.
      static std::atomic<unsigned> tries{0};
      const auto mix = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (static_cast<unsigned long long>(::getpid()) << 20) ^ tries++;
      for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (8 * i));
      break;
    }
  }
  std::string s(1, kLetters[bytes[0] % kNotLower]);
  for (std::size_t i = 1; i < kRandomLetters; ++i) s += kLetters[bytes[i] % kLetters.size()];
  return s;
}

int WriteAll(int fd, const char* data, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno != EINTR) return errno;
      continue;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

FileReplacement::~FileReplacement() { Abandon(); }

int FileReplacement::Begin(const fs::path& target) {
  Abandon();
  error_ = 0;
  target_ = target;
  setp(buffer_, buffer_ + sizeof buffer_);
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = dir / (std::string(kPrefix) + RandomLetters());
    // Exclusive and not through a link: nobody else's file is ever opened.
    fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      if (errno == EEXIST) continue;
      Note(errno);
      temporary_.clear();
      return error_;
    }
    // Held until the temporary is in place, so that RemoveStaleTemporaries
    // leaves it alone; one removed before the lock was taken is made anew.
    struct stat st;
    if (::flock(fd_, LOCK_EX) == 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == 0) {
      ::close(fd_);
      fd_ = -1;
      continue;
    }
    struct stat old;
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 0777);
    return 0;
  }
  Note(EEXIST);
  temporary_.clear();
  return error_;
}

void FileReplacement::Note(int err) {
  if (error_ == 0) error_ = err != 0 ? err : EIO;
}

bool FileReplacement::Drain() {
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + sizeof buffer_);
  if (error_ == 0 && fd_ < 0) Note(EBADF);
  if (error_ == 0 && n > 0)
    if (const int err = WriteAll(fd_, buffer_, n); err != 0) Note(err);
  return error_ == 0;
}

int FileReplacement::overflow(int c) {
  if (!Drain()) return traits_type::eof();
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int FileReplacement::sync() { return Drain() ? 0 : -1; }

int FileReplacement::Finish(bool replace) {
  if (Drain() && ::fsync(fd_) != 0) Note(errno);
  if (error_ == 0) {
    if (replace) {
      if (std::rename(temporary_.c_str(), target_.c_str()) != 0) Note(errno);
    } else if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
      // A file system without the flag: a second name, which link never puts over another.
      if (errno != EINVAL && errno != ENOSYS) Note(errno);
      else if (::link(temporary_.c_str(), target_.c_str()) != 0) Note(errno);
      else ::unlink(temporary_.c_str());
    }
  }
  if (error_ != 0) {
    Abandon();
    return error_;
  }
  temporary_.clear();
  if (::close(fd_) != 0) Note(errno);
  fd_ = -1;
  return error_;
}

int FileReplacement::Commit() { return Finish(true); }
int FileReplacement::CommitNew() { return Finish(false); }

void FileReplacement::Abandon() {
  setp(buffer_, buffer_ + sizeof buffer_);
  if (fd_ < 0) return;
  // Still locked by us: the name is our temporary's.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  ::close(fd_);
  fd_ = -1;
}

namespace {

int Write(const fs::path& target, const std::string& content, bool replace) {
  FileReplacement f;
  if (f.Begin(target) == 0) f.sputn(content.data(), static_cast<std::streamsize>(content.size()));
  return replace ? f.Commit() : f.CommitNew();
}

}  // namespace

int WriteFileAtomically(const fs::path& target, const std::string& content) {
  return Write(target, content, true);
}

int WriteNewFile(const fs::path& target, const std::string& content) {
  return Write(target, content, false);
}

std::string CannotRewrite(std::string_view file, int err) {
  return " Cannot rewrite \"" + std::string(file) + "\": " + std::strerror(err) + ".  Program ends.";
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() != kPrefix.size() + kRandomLetters || name.substr(0, kPrefix.size()) != kPrefix)
    return false;
  const std::string_view letters = name.substr(kPrefix.size());
  return letters.find_first_not_of(kLetters) == std::string_view::npos &&
         letters.find_first_of(kLetters.substr(0, kNotLower)) != std::string_view::npos;
}

int RemoveStaleTemporaries(const fs::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!IsTemporaryName(p.filename().native())) continue;
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A writer holds its temporary's lock until the temporary is in place or
    // removed; one that is free and still of that name was left by a kill.
    struct stat held, named;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(p.c_str(), &named) == 0 && SameFile(held, named) && ::unlink(p.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace vando
