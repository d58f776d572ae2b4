// A tree list file held as text, for the checks that a saved list reads
// back as it was saved.
#pragma once

#include <sstream>
#include <string>

#include "stand/tree_file.h"

namespace vando {

// Reads the text as the tree list file; false when the reader ended the run.
inline bool ReadTreeListText(Program& p, const std::string& text) {
  std::istringstream in(text);
  try {
    ReadTreeListStream(p, in, false);
  } catch (const ProgramExit&) {
    return false;
  }
  return true;
}

// The file the save would write.
inline std::string TreeListText(const Program& p) {
  std::ostringstream out;
  WriteTreeList(p, out);
  return out.str();
}

}  // namespace vando
