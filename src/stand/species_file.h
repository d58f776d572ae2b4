// The species table file and the printer set-up.
#pragma once

#include <filesystem>

#include "stand/records.h"

namespace vando {

// Read the species table file (all coefficient sections) and open the
// printer file LPT1 for appending, both in `dir`. Fatal errors end the run.
void LoadSpeciesTable(Program& p, const std::filesystem::path& dir,
                      std::ofstream& printer);
// Read a species table file of any name, without the printer and without
// keeping it open for the opening texts (the import's species lookup).
// Fatal errors end the run, naming the file as given.
void LoadSpeciesFile(Program& p, const std::filesystem::path& file);
// Species slot 1..NSPEC with this KELD code, 0 when none.
int FindSpecies(const SpeciesTable& sp, int keld);
// Group of a KELD code; unknown codes fall back to 4 (softwood) or 29.
int GroupOfKeld(const SpeciesTable& sp, int keld);
// Next line of the species table file (the opening texts); false at its end.
bool NextSpeciesLine(Program& p, std::string& line);

}  // namespace vando
