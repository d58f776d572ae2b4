// `vando import`: tree-list files from the CSV files of a cruise.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "import/import.h"

namespace vando {

// Exit statuses of the import.
constexpr int kImportAllWritten = 0, kImportSomeRefused = 1, kImportBadCall = 2;

// One figure of the command line (--year, --age, --site-group,
// --site-index, --baf, --plot-acres, --break-dbh, --max-basal-area,
// --max-trees) into `d`; empty, or why it is refused.
std::string SetImportDefault(const std::string& flag, const std::string& value, ImportDefaults& d);

// A file of the import's output folder written, or why it is not.
struct WrittenFile {
  std::string file;     // as the summary names it; empty when not written
  std::string problem;  // empty when written; else ending "; `unwritten`"
};
// `text` as `folder`/`name` under a temporary name renamed over it; a file
// that exists is replaced only with `force`, never a folder or a device,
// and a link there is replaced, never written through.
WrittenFile WriteImportFile(const std::filesystem::path& folder, const std::string& name, const std::string& text,
                            bool force, const std::string& unwritten);

// One stand of the cruise written as a tree list, or why it is not.
struct WrittenStand {
  const ImportedStand* stand;
  std::string file;     // as the summary names it; empty when not written
  std::string problem;  // empty when written
};
// Each stand of `res` into `folder` under its file name, under a temporary
// name renamed over the target; a file that exists is replaced only with
// `force`, never when it is a folder or a device.
std::vector<WrittenStand> WriteImportedStands(const ImportResult& res, const std::filesystem::path& folder,
                                              bool force);

// argv[0] is "import". `data` is the folder of the default species table,
// used when neither --species nor ROVOZED.DAT of the working folder gives
// one (may be empty).
int RunImport(int argc, const char* const* argv, const std::filesystem::path& data,
              std::ostream& out, std::ostream& err);

}  // namespace vando
