// The species table file and the printer set-up.
#pragma once

#include <filesystem>

#include "stand/records.h"

namespace vando {

// Read the species table file (all coefficient sections) and open the
// printer file LPT1 for appending, both in `dir`. Fatal errors end the run.
void LoadSpeciesTable(Program& p, const std::filesystem::path& dir,
                      std::ofstream& printer);
// The same from a species table file of any name, which its messages name;
// a null printer opens no LPT1 (a plan's stands each have their own).
void LoadSpeciesTableFile(Program& p, const std::filesystem::path& file, std::ofstream* printer);
// Species slot 1..NSPEC with this KELD code, 0 when none.
int FindSpecies(const SpeciesTable& sp, int keld);
// Group of a KELD code; unknown codes fall back to 4 (softwood) or 29.
int GroupOfKeld(const SpeciesTable& sp, int keld);
// Next line of the species table file (the opening texts); false at its end.
bool NextSpeciesLine(Program& p, std::string& line);

}  // namespace vando
