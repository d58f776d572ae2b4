// The shipped data for tests and benchmarks: a folder seeded with copies of
// data/ files, and a species table read once from a file.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <sstream>

#include "stand/records.h"
#include "stand/species_file.h"
#include "stand/test_folder.h"

namespace vando {

inline const std::filesystem::path kShippedData = std::filesystem::path(VANDO_SOURCE_DIR) / "data";
inline const std::filesystem::path kFixtureSpecies =
    std::filesystem::path(VANDO_SOURCE_DIR) / "tests/fixtures/base/ROVOZED.DAT";

// Copies the named files of `from` into `dir`, replacing what is there.
inline void CopyDataFiles(const std::filesystem::path& dir, std::initializer_list<const char*> files,
                          const std::filesystem::path& from = kShippedData) {
  std::filesystem::create_directories(dir);
  for (const char* f : files)
    std::filesystem::copy_file(from / f, dir / f, std::filesystem::copy_options::overwrite_existing);
}

// A test's own folder, the current one while it lives, holding the named data files.
struct DataFolder : TestFolder {
  explicit DataFolder(std::initializer_list<const char*> files,
                      const std::filesystem::path& from = kShippedData) {
    CopyDataFiles(dir, files, from);
  }
};

// The species table of `file` (the shipped one by default), read once.
inline const SpeciesTable& SpeciesOf(const std::filesystem::path& file = kShippedData / "ROVOZED.DAT") {
  static std::map<std::filesystem::path, SpeciesTable> read;
  auto it = read.find(file);
  if (it == read.end()) {
    std::istringstream keys;
    std::ostringstream screen;
    Console con(keys, screen, false);
    auto p = std::make_unique<Program>(con);
    LoadSpeciesTableFile(*p, file, nullptr);
    it = read.emplace(file, p->sp).first;
  }
  return it->second;
}

}  // namespace vando
