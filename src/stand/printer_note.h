// The printer's note to set the top of page, before printed output.
#pragma once

#include "stand/records.h"

namespace vando {

// Shown once per run before the first printed output.
void TopOfPageNoteOnce(Program& p);
// The same note, shown whatever was shown before.
void TopOfPageNote(Program& p);

}  // namespace vando
