// Line editing, answer recall and file-name completion for a keyboard that
// is a terminal, with GNU readline.
#pragma once

#include <memory>

#include "console/console.h"

namespace vando {

// A line editor when the keyboard and the screen are both a terminal; null
// otherwise, so scripted runs read the input stream exactly as before.
std::unique_ptr<LineSource> TerminalLineEditor();

// An answer as the dialogue may see it: control characters a terminal key
// may leave behind (an escape that readline did not bind) are dropped.
std::string WithoutControls(std::string_view s);

}  // namespace vando
