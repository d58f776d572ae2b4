// Management between cycles.
#pragma once

#include <array>

#include "stand/records.h"

namespace vando {

// One pass of the management menu; true when the user left it with Z.
bool ManagementMenu(Program& p);
// Value the year's harvest and the residual stand.
void ValueHarvest(Program& p);

// The order in which an action visits the records: record numbers 1..NUMTRS.
using TreeIndex = std::array<int, kMaxTrees>;

// Index entry k set to k for k = 1..NUMTRS.
void StartTreeIndex(const Program& p, TreeIndex& index);
// Exchange sort of the index: mode 2 largest DBH first, 3 smallest first,
// any other ascending SEQ. Equal keys stay where the exchanges leave them.
void OrderTreeIndex(const Program& p, int mode, TreeIndex& index);

// Cut the whole of record k, which is loaded in the buffer; the record's BA
// and TPA come off the two tallies.
void CutRecord(Program& p, int k, float& baTally, float& tpaTally, bool& nothingCut);
// Cut `cut` trees per acre of record k (loaded) by splitting off a new
// record at the end of the list; more than the record holds cuts it whole.
void CutPartial(Program& p, int k, float cut, float& baTally, float& tpaTally,
                bool& nothingCut);

}  // namespace vando
