// The species table file: any bytes as ROVOZED.DAT are read; a table that
// reads shows its opening texts and lists its species as a user asks.
#include <cstdint>
#include <fstream>
#include <string>

#include "driver/screens.h"
#include "fuzz_support.h"
#include "stand/species_file.h"

using namespace vando;
using namespace vando::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetWorkFolder();
  WriteWorkFile("ROVOZED.DAT", {reinterpret_cast<const char*>(data), size});
  // Title pause, cautions wanted, then every pause of the cautions.
  Harness opening("\nY\n" + std::string(200, '\n'));
  std::ofstream printer;
  try {
    LoadSpeciesTable(opening.p(), WorkFolder(), printer);
    TitleScreen(opening.p(), Dev::Screen);
  } catch (const ProgramExit&) {
    return 0;
  }
  // Listing wanted, on the printer too, then its pauses.
  Harness listing("Y\nY\n" + std::string(200, '\n'));
  listing.p().sp = opening.p().sp;
  try {
    SpeciesListing(listing.p());
  } catch (const ProgramExit&) {
    Finding("the species listing of a table that reads ends the run");
  }
  return 0;
}
