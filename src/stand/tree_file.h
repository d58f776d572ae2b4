// The tree list file: naming it, reading it, writing it.
#pragma once

#include <ostream>
#include <string>

#include "stand/records.h"

namespace vando {

// Crown model: predicted crown ratio from stand basal area and DBH.
float CrownModel(const SpeciesTable& sp, int g, float basalArea, float dbh);
// A new record's crown against the model at this stand basal area: a
// measured crown (CR above 0) keeps its difference from the model as CRC,
// an unmeasured one takes the model's value, held to 0.5..9.5.
void CompleteCrown(const SpeciesTable& sp, TreeRecord& r, float basalArea);
// Read header, site indices and records from an open file and derive
// groups, basal areas, crown corrections and stand totals; `display` lists
// the records as they are read. Fatal errors end the run.
void ReadTreeListStream(Program& p, std::istream& in, bool display);
// Ask for a file name and read the stand; fatal errors end the run.
void ReadTreeList(Program& p);
// The same from a stream opened under `name` (a plan's stand).
void ReadOpenedTreeList(Program& p, const std::string& name, std::istream& in);
// Why the list could not be written so that it reads back: no records, or
// a value past what its field and the reader's bounds hold. Empty when it can.
std::string UnwritableTreeList(const Program& p);
// Header (current year and age), site indices and every record.
void WriteTreeList(const Program& p, std::ostream& out);

}  // namespace vando
