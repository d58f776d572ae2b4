// The command line: flags, and the seeding of a working folder with the
// default data shipped beside the program.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vando {

struct CommandLine {
  bool csv = false;   // reports also go to the spreadsheet files
  bool charts = false;  // stocking and yield charts at the end of each stand
  bool init = false;  // seed the working folder and stop
};

// "VANDO 1.0".
std::string_view ProgramVersion();

// Exit statuses of the program: the run ended normally but its printer
// copy (LPT1) could not be written whole is kExitPrinterFailed.
constexpr int kExitNormal = 0, kExitFatal = 1, kExitUsage = 2, kExitPrinterFailed = 3;

// Fills `cl`; returns -1 when the program is to go on, otherwise the exit
// status (after --help, --version or a flag it does not know).
int ParseCommandLine(int argc, const char* const* argv, CommandLine& cl, std::ostream& out,
                     std::ostream& err);

// The default data: DIR/share/vando beside an installed DIR/bin/vando,
// else `fallback` (the source tree of a build). Empty when neither has
// the species table.
std::filesystem::path FindDataDir(const std::filesystem::path& exe,
                                  const std::filesystem::path& fallback);

// Copies every file of `data` that `to` lacks, naming each; returns the
// exit status.
int SeedFolder(const std::filesystem::path& data, const std::filesystem::path& to,
               std::ostream& out, std::ostream& err);

}  // namespace vando
