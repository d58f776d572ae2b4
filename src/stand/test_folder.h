// Tests of screens that read and write files in the current folder run in
// a fresh folder of their own, removed afterwards.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "stand/records.h"

namespace vando {

struct TestFolder {
  TestFolder()
      : dir(std::filesystem::temp_directory_path() /
            ("vando-folder-" + std::to_string(getpid()) + "-" + std::to_string(++made))) {
    std::filesystem::create_directories(dir);
    home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  ~TestFolder() {
    std::filesystem::current_path(home);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name) << text;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir, home;
  static inline int made = 0;
};

// A program whose keyboard is the given text and whose screen is kept.
struct TestSession {
  explicit TestSession(const std::string& keys) : in(keys), con(in, screen, false), p(con) {}
  std::istringstream in;
  std::ostringstream screen;
  Console con;
  Program p;
};

// Runs `body` where the current folder (mode 0555) refuses new files: as
// ourselves, or, for root whom modes do not stop, in a child process as
// the user nobody. Returns what `body` returns (0..255).
inline int InClosedFolder(const std::function<int()>& body) {
  chmod(".", 0555);
  int result;
  if (getuid() != 0) {
    result = body();
  } else {
    pid_t pid = fork();
    if (pid == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(250);
      _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result = WIFEXITED(status) ? WEXITSTATUS(status) : 251;
  }
  chmod(".", 0755);
  return result;
}

}  // namespace vando
