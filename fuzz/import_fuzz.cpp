// The import's reader: a first byte that picks the defaults, then any bytes
// as TREES.CSV, and after a line "%%" as STANDS.CSV; CheckImport says what
// must hold.
#include <cstdint>
#include <string>

#include "import_checks.h"

using namespace vando;
using namespace vando::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SpeciesTable& sp = FixtureSpecies();
  if (size == 0) return 0;
  std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string stands;
  if (std::size_t at = in.find("\n%%\n"); at != std::string::npos) {
    stands = in.substr(at + 4);
    in.resize(at + 1);
  }
  const ImportDefaults d = PickedDefaults(data[0]);
  CheckImport(ReadCruise(sp, in, stands, d), sp, d);
  return 0;
}
