// An output file that keeps the system's reason for its first failed write:
// errno is overwritten by whatever runs after, long before the file is closed.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace vando {

class CheckedFile : public std::filebuf {
 public:
  // False, with Why(), when the file cannot be made.
  bool Open(const std::filesystem::path& file) {
    if (open(file, std::ios::out | std::ios::trunc | std::ios::binary)) return true;
    Note();
    return false;
  }
  // Flushes and closes: empty when every byte was written, else the reason.
  std::string Close() {
    errno = 0;
    if (is_open() && !close()) Note();
    return Why();
  }
  std::string Why() const {
    return !failed_ ? "" : error_ ? std::strerror(error_) : "the file could not be written";
  }

 protected:
  int overflow(int c) override {
    errno = 0;
    const int r = std::filebuf::overflow(c);
    if (r == traits_type::eof()) Note();
    return r;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    errno = 0;
    const std::streamsize put = std::filebuf::xsputn(s, n);
    if (put < n) Note();
    return put;
  }
  int sync() override {
    errno = 0;
    const int r = std::filebuf::sync();
    if (r != 0) Note();
    return r;
  }

 private:
  void Note() {
    if (failed_) return;
    failed_ = true;
    error_ = errno;
  }
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace vando
