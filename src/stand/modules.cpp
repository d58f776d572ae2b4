#include "stand/modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

namespace vando {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ModulePlaces(const char* module) {
  std::vector<fs::path> places;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    places.push_back(exe.parent_path() / module);
    places.push_back(exe.parent_path().parent_path() / "lib" / "vando" / module);
  }
  places.push_back(fs::path(VANDO_MODULE_DIR) / module);
  return places;
}

}  // namespace

void* ModuleEntry(const char* module, const char* entry, std::string& error) {
  std::error_code ec;
  for (const fs::path& place : ModulePlaces(module)) {
    if (!fs::is_regular_file(place, ec)) continue;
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
  error = std::string("the module ") + module + " is not installed beside the program";
  return nullptr;
}

}  // namespace vando
