// `vando import`: tree-list files from the CSV files of a cruise.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace vando {

// Exit statuses of the import.
constexpr int kImportAllWritten = 0, kImportSomeRefused = 1, kImportBadCall = 2;

// argv[0] is "import". `data` is the folder of the default species table,
// used when neither --species nor ROVOZED.DAT of the working folder gives
// one (may be empty).
int RunImport(int argc, const char* const* argv, const std::filesystem::path& data,
              std::ostream& out, std::ostream& err);

}  // namespace vando
