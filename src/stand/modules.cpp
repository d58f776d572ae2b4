#include "stand/modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "stand/file_names.h"

namespace vando {
namespace {

namespace fs = std::filesystem;

// The build folder is a place only for the programs built there (the
// tests, the benchmarks, the fuzz targets): an installed program that
// took a module from a build tree would run code of another build.
std::vector<fs::path> ModulePlaces(const char* module) {
  std::vector<fs::path> places;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const fs::path build(VANDO_MODULE_DIR);
  if (!ec) {
    places.push_back(exe.parent_path() / module);
    places.push_back(exe.parent_path().parent_path() / "lib" / "vando" / module);
  }
  const fs::path inBuild = ec ? fs::path() : exe.parent_path().lexically_relative(build);
  if (ec || (!inBuild.empty() && *inBuild.begin() != ".."))
    if (places.empty() || places.front() != build / module) places.push_back(build / module);
  return places;
}

bool ReadAt(int fd, void* to, std::size_t size, off_t at) {
  return ::pread(fd, to, size, at) == static_cast<ssize_t>(size);
}

// Why the file at `place` is no module this program can load; empty when
// the loader may map it. The loader maps a file's segments as they are
// listed, so one cut short would stop the program with SIGBUS when it
// touches the part that is missing, and one of another machine is named
// by the loader as a file that does not exist.
std::string NotLoadable(const fs::path& place) {
  const std::string name = place.string();
  if (const std::string kind = NotAPlainFileLower(place); !kind.empty()) return name + " is " + kind + ", not a module";
  std::error_code ec;
  if (!fs::exists(place, ec)) return name + " is a link that leads nowhere, not a module";
  const int fd = ::open(place.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return name + ": " + std::strerror(errno);
  struct stat st {};
  ElfW(Ehdr) own{}, h{};
  const int self = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  const bool known = self >= 0 && ReadAt(self, &own, sizeof own, 0);
  if (self >= 0) ::close(self);
  std::string why;
  if (::fstat(fd, &st) != 0 || !ReadAt(fd, &h, sizeof h, 0) || std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 ||
      h.e_type != ET_DYN) {
    why = name + " is not a shared object";
  } else if (known && (h.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] || h.e_ident[EI_DATA] != own.e_ident[EI_DATA] ||
                       h.e_machine != own.e_machine)) {
    why = name + " is built for another kind of machine";
  } else if (h.e_phentsize != sizeof(ElfW(Phdr))) {
    why = name + " is not a shared object";
  } else {
    const auto size = static_cast<unsigned long long>(st.st_size);
    unsigned long long needs = static_cast<unsigned long long>(h.e_phoff) + h.e_phnum * sizeof(ElfW(Phdr));
    for (int i = 0; i < h.e_phnum; ++i) {
      ElfW(Phdr) ph{};
      if (!ReadAt(fd, &ph, sizeof ph, static_cast<off_t>(h.e_phoff + i * sizeof ph))) break;
      if (ph.p_type == PT_LOAD || ph.p_type == PT_DYNAMIC)
        needs = std::max(needs, static_cast<unsigned long long>(ph.p_offset) + ph.p_filesz);
    }
    if (needs > size)
      why = name + " is cut short: it holds " + std::to_string(size) + " of the " + std::to_string(needs) +
            " bytes it needs";
  }
  ::close(fd);
  return why;
}

}  // namespace

void* ModuleAt(const fs::path& place, const char* entry, std::string& error) {
  if (std::string why = NotLoadable(place); !why.empty()) {
    error = why;
    return nullptr;
  }
  void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : place.string() + " cannot be loaded";
    return nullptr;
  }
  void* f = dlsym(handle, entry);
  if (!f) error = place.string() + " is not a module of this program";
  return f;
}

void* ModuleEntry(const char* module, const char* entry, std::string& error) {
  for (const fs::path& place : ModulePlaces(module)) {
    // Anything of that name is the module meant: a wrong one is named,
    // never passed over for another elsewhere.
    std::error_code ec;
    if (fs::symlink_status(place, ec).type() == fs::file_type::not_found) continue;
    return ModuleAt(place, entry, error);
  }
  error = std::string("the module ") + module + " is not installed beside the program";
  return nullptr;
}

}  // namespace vando
