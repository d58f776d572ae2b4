// The whole program on keyboard bytes, in the working folder seeded with
// the fixtures; every input starts from the same folder. A first byte '0'
// to '4' picks the run options (and economic defaults) of one fixture set,
// so that management, economics and ingrowth are reached from the start;
// the rest of the input is the keyboard.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/screens.h"
#include "fuzz_support.h"

using namespace vando;
using namespace vando::fuzz;

namespace {

const char* const kSets[] = {"base", "manage", "econ", "xtrans", "ingrowth"};

// The tree lists of the other sets join the folder once.
void AddStands() {
  static const bool added = [] {
    for (const char* set : kSets) {
      const std::filesystem::path dir = std::filesystem::path(VANDO_FIXTURES) / set;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".DAT" && name != "ROVOZED.DAT")
          AddFixture(set, name);
      }
    }
    return true;
  }();
  (void)added;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A file question answered with a path could reach outside the folder.
  if (std::memchr(data, '/', size)) return 0;
  AddStands();
  ResetWorkFolder();
  if (size > 0 && data[0] >= '1' && data[0] <= '4') {
    const char* set = kSets[data[0] - '0'];
    for (const char* name : {"RUNOPT.DEF", "ECON.DEF"})
      if (std::filesystem::exists(std::filesystem::path(VANDO_FIXTURES) / set / name))
        WriteWorkFile(name, FixtureText(set, name));
  }
  if (size > 0 && data[0] >= '0' && data[0] <= '4') ++data, --size;
  Harness h(std::string(reinterpret_cast<const char*>(data), size), 8u << 20);
  std::ofstream printer;
  try {
    RunVando(h.p(), printer);
  } catch (const ProgramExit&) {
  } catch (const OutputLimit&) {
    // Many cycles of a large stand; not a fault in itself.
  }
  return 0;
}
