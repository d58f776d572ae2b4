/*
 * Turns the names requests give into paths inside the served folder, and reads files there.
 * Confined judges a name by its text first, then by where the disk says it leads. ReadConfined
 * takes such a path and checks again on the opened descriptor, since the folder may change between
 * the two calls. Refusals come back as an empty optional with the reason in `why`.
 */
#include "serve/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stand/file_names.h"

namespace vando {
namespace fs = std::filesystem;

// Compares part by part, not by characters: /srv/data2 is not within /srv/data, though the text
// begins alike. Nothing is resolved here, so both paths must be canonical already.
bool WithinRoot(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q)
    if (q == p.end() || *r != *q) return false;
  return true;
}

std::optional<fs::path> Confined(const fs::path& root, const std::string& relative, std::string& why,
                                 bool existing) {
  if (relative.empty()) {
    why = "no file is named";
    return std::nullopt;
  }
  if (HasControlCharacter(relative) || relative.find('\\') != std::string::npos) {
    why = "a file name must not hold a control character or a backslash";
    return std::nullopt;
  }
  const fs::path rel(relative);
  if (rel.is_absolute()) {
    why = "\"" + relative + "\" is not a name inside the served folder";
    return std::nullopt;
  }
  // Any ".." is refused, even in "a/../b", which would stay inside.
  for (const fs::path& part : rel)
    if (part == "..") {
      why = "\"" + relative + "\" leads out of the served folder";
      return std::nullopt;
    }
  std::error_code ec;
  const fs::path full = root / rel;
  if (existing) {
    const fs::path real = fs::canonical(full, ec);
    if (ec) {
      why = "\"" + relative + "\" does not exist";
      return std::nullopt;
    }
    if (!WithinRoot(root, real)) {
      why = "\"" + relative + "\" is a link that leads out of the served folder";
      return std::nullopt;
    }
    return real;
  }
  // The file may not exist yet, so its folder is resolved instead; the folder itself must exist.
  const fs::path folder = fs::canonical(full.parent_path(), ec);
  if (ec || !WithinRoot(root, folder)) {
    why = "the folder of \"" + relative + "\" is not inside the served folder";
    return std::nullopt;
  }
  const fs::path name = full.filename();
  if (name.empty() || name == "." || name == "..") {
    why = "\"" + relative + "\" names no file";
    return std::nullopt;
  }
  // A link in its place may lead out.
  if (fs::is_symlink(folder / name, ec)) {
    const fs::path real = fs::weakly_canonical(folder / name, ec);
    if (ec || !WithinRoot(root, real)) {
      why = "\"" + relative + "\" is a link that leads out of the served folder";
      return std::nullopt;
    }
  }
  return folder / name;
}

std::optional<std::string> ReadConfined(const fs::path& root, const fs::path& file, const std::string& name,
                                        std::string& why) {
  // Not blocking: a named pipe swapped in does not hold the request.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    why = name + " cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  // Closes the descriptor on every return below.
  struct Closed {
    int fd;
    ~Closed() { close(fd); }
  } closed{fd};
  struct stat st {};
  // Asked of the descriptor, not the path, so the file checked is the file read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = name + " is not a plain file";
    return std::nullopt;
  }
  // Where the file opened lies, as the system found it.
  std::error_code ec;
  if (!WithinRoot(root, fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec)) || ec) {
    why = "\"" + name + "\" is a link that leads out of the served folder";
    return std::nullopt;
  }
  std::string text;
  char buf[1 << 16];
  // A read cut short by a signal is tried again; any other error drops the text read so far.
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    else if (n == 0) return text;
    else if (errno != EINTR) break;
  }
  why = name + " cannot be read: " + std::strerror(errno);
  return std::nullopt;
}

std::string NotAFile(const fs::path& file, const std::string& name) {
  const std::string kind = NotAPlainFileLower(file);
  return kind.empty() ? "" : name + " is " + kind + ", not a file";
}

std::string RelativeName(const fs::path& root, const fs::path& file) {
  // Works on the text of the paths alone, so both must be resolved alike: /srv/d/a/b.toml under
  // /srv/d gives a/b.toml.
  return file.lexically_relative(root).generic_string();
}

}  // namespace vando
