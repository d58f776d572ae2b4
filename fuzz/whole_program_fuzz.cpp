// The whole program on keyboard bytes, in the working folder seeded with
// the fixtures; every input starts from the same folder.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "driver/screens.h"
#include "fuzz_support.h"

using namespace vando;
using namespace vando::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A file question answered with a path could reach outside the folder.
  if (std::memchr(data, '/', size)) return 0;
  ResetWorkFolder();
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
