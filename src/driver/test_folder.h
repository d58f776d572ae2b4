// Tests of screens that read and write files in the current folder run in
// a fresh folder of their own, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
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

}  // namespace vando
