// Inputs that reach faults being mended on another branch are set aside
// here, each check beside the rule that will refuse such inputs, so that
// the fuzzers go on to the rest of the code instead of finding the same
// fault again. Remove a check once the program enforces its rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stand/records.h"

namespace vando::fuzz {

// Run options that the menu refuses but RUNOPT.DEF can still hold (a
// negative or short growth cycle grows out of bounds), and cycle lengths
// and counts beyond the columns that show them (a run would not end).
bool OptionsOutsideMenuRules(const RunOptions& o);

// RUNOPT.DEF as rewritten with a value wider than its field (asterisks):
// RUNOPT.DEF values are not yet held to the fields they are written in.
bool RewriteBeyondFields(std::string_view runopt);

// A stand with a value that its tree-list field cannot show (it would be
// saved as asterisks or run into the next field, and a diameter of 1e30
// breaks the diameter class of the growth cycle), with a site index
// outside a forester's range, or with no records (the save writes a count
// the reader refuses).
bool StandBeyondFileFields(const Program& p);

// Keyboard bytes with a number of `digits` or more digits: the menu takes
// B and C without an upper limit, and a run with B = 2147483647 does not end.
bool HasLongNumber(const std::uint8_t* data, std::size_t size, int digits);

}  // namespace vando::fuzz
