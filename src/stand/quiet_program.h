// A program state on a console that no one reads, for the readers that a
// command other than the dialogue calls (a plan's set-up, the import): a
// fatal stop's screen text becomes the command's message.
#pragma once

#include <sstream>
#include <string>

#include "stand/records.h"

namespace vando {

struct QuietProgram {
  std::istringstream keys;
  std::ostringstream screen;
  Console con{keys, screen, false};
  Program p{con};

  // What the screen said before a fatal stop, as one line.
  std::string Said() {
    con.Flush();
    std::string out;
    std::istringstream in(screen.str());
    std::string line;
    while (std::getline(in, line)) {
      if (line.find("Stop - Program terminated") != std::string::npos) continue;
      const std::size_t b = line.find_first_not_of(' ');
      if (b == std::string::npos) continue;
      out += (out.empty() ? "" : " ") + line.substr(b, line.find_last_not_of(' ') - b + 1);
    }
    return out;
  }
};

}  // namespace vando
