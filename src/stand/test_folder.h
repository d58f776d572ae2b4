// Tests of screens that read and write files in the current folder run in
// a fresh folder of their own, removed afterwards.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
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

// 0 when `run`, in a folder that refuses new files, ends the program with
// `lastWords` on `screen` (which is shown else).
inline int EndsInClosedFolder(const std::function<void()>& run, const std::ostringstream& screen,
                              const std::string& lastWords) {
  return InClosedFolder([&] {
    try {
      run();
    } catch (const ProgramExit&) {
      if (screen.str().find(lastWords + "\nStop - Program terminated.\n") != std::string::npos) return 0;
    }
    std::cerr << screen.str();
    return 1;
  });
}

// A file system of its own (tmpfs, with `options` such as "size=64k,
// nr_inodes=8") at the folder `dir`, made for it. It is mounted in a mount
// namespace of this test process alone, so that nothing outside sees it and
// it goes with the process at the latest. `skipped` says why the machine
// does not allow it (not root, no mount).
struct SmallFileSystem {
  SmallFileSystem(const std::filesystem::path& folder, const std::string& options) : dir(folder) {
    std::filesystem::create_directories(dir);
    if (geteuid() != 0) {
      skipped = "not root, so no small file system can be mounted";
    } else if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      skipped = std::string("no mount namespace of its own: ") + std::strerror(errno);
    } else if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      skipped = "mount -t tmpfs -o " + options + ": " + std::strerror(errno);
    }
  }
  ~SmallFileSystem() {
    if (skipped.empty()) umount2(dir.c_str(), MNT_DETACH);
  }
  // Takes every free block (unless `blocks` is false), then every free inode.
  void Fill(bool blocks = true) const {
    const int fd = blocks ? ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0644) : -1;
    static const char zeros[4096] = {};
    while (fd >= 0 && ::write(fd, zeros, sizeof zeros) > 0) {
    }
    if (fd >= 0) ::close(fd);
    for (int i = 0; ; ++i) {
      const int f = ::open((dir / ("inode-" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (f < 0) break;
      ::close(f);
    }
  }
  std::filesystem::path dir;
  std::string skipped;  // empty when mounted
};

}  // namespace vando
