/*
 * Runs one whole session on the standard streams and turns the ProgramExit that ends it into the
 * exit status, after flushing both outputs.
 */
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>

#include "driver/screens.h"

int main() {
  std::ios::sync_with_stdio(false);
  vando::Console con(std::cin, std::cout, isatty(0) != 0);
  con.SetScreenIsTerminal(isatty(1) != 0);
  auto program = std::make_unique<vando::Program>(con);
  std::ofstream printer;
  try {
    vando::RunVando(*program, printer);
  } catch (const vando::ProgramExit& e) {
    con.Flush();
    printer.flush();
    return e.status;
  }
}
