/*
 * Starts the program in one of its forms. If the first argument is run, import, serve or merge,
 * that command gets the remaining arguments and its result is the exit status; otherwise the flags
 * are parsed and either the folder is seeded or the interactive program runs on a console over the
 * standard streams. The interactive run ends by a ProgramExit, caught here and turned into the
 * exit status.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>

#include "cli/command_line.h"
#include "console/line_editor.h"
#include "driver/screens.h"
#include "import/import_command.h"
#include "plan/merge.h"
#include "plan/run.h"
#include "serve/serve_command.h"

namespace {

// The installed program looks for its data beside itself; a program run
// from its build folder uses the source tree's.
std::filesystem::path DataDir(std::filesystem::path& exe) {
  std::error_code ec;
  // The link /proc/self/exe leads to the running program however it was started, by PATH or by a
  // relative name. The path is also handed back through exe, for InitFolder's message.
  exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return vando::FindDataDir(exe, VANDO_BUILD_DATA);
}

int InitFolder() {
  std::filesystem::path exe;
  const std::filesystem::path data = DataDir(exe);
  if (data.empty()) {
    std::cerr << "vando: the default data (ROVOZED.DAT) is not installed beside "
              << exe.string() << ".\n";
    return vando::kExitFatal;
  }
  return vando::SeedFolder(data, ".", std::cout, std::cerr);
}

// vando run PLAN.toml ...: the stands of a plan, without the keyboard.
int RunCommand(int argc, char** argv) {
  vando::RunArgs args;
  // As with ParseCommandLine, a result of 0 or more means stop with that status.
  if (const int done = vando::ParseRunArgs(argc, argv, args, std::cout, std::cerr); done >= 0) return done;
  std::filesystem::path exe;
  return vando::RunPlan(args, DataDir(exe), std::cout, std::cerr, isatty(2) != 0,
                        std::string(vando::ProgramVersion()));
}

}  // namespace

int main(int argc, char** argv) {
  // run gets its arguments without its own name, whereas import and serve below get argv + 1, with
  // their name in the place of the program's.
  if (argc > 1 && std::string_view(argv[1]) == "run") return RunCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::string_view(argv[1]) == "import") {
    std::filesystem::path exe;
    return vando::RunImport(argc - 1, argv + 1, DataDir(exe), std::cout, std::cerr);
  }
  if (argc > 1 && std::string_view(argv[1]) == "serve") {
    std::filesystem::path exe;
    const std::filesystem::path data = DataDir(exe);
    // Installed beside the data, else the source tree's.
    std::error_code ec;
    const std::filesystem::path web =
        std::filesystem::is_directory(data / "web", ec) ? data / "web" : std::filesystem::path(VANDO_BUILD_WEB);
    return vando::ServeCommand(argc - 1, argv + 1, data, web, std::cout, std::cerr);
  }
  if (argc > 1 && std::string_view(argv[1]) == "merge") {
    std::filesystem::path exe;
    return vando::MergeCommand({argv + 2, argv + argc}, DataDir(exe), std::cout, std::cerr);
  }
  vando::CommandLine cl;
  const int done = vando::ParseCommandLine(argc, argv, cl, std::cout, std::cerr);
  if (done >= 0) return done;
  if (cl.init) return InitFolder();
  // Has to come before the first use of the standard streams. Nothing has been written yet here:
  // each path of ParseCommandLine that prints has returned above.
  std::ios::sync_with_stdio(false);
  vando::Console con(std::cin, std::cout, isatty(0) != 0);
  con.SetScreenIsTerminal(isatty(1) != 0);
  struct stat keys {};
  // With the answers in a regular file nobody waits at the screen, so the console need not flush
  // it before each read. A pipe does not count as a file, as a program at its other end may wait
  // for the question.
  con.SetKeyboardIsFile(fstat(0, &keys) == 0 && S_ISREG(keys.st_mode));
  std::cin.tie(nullptr);  // the console flushes the screen itself where a question needs it
  auto program = std::make_unique<vando::Program>(con);
  const std::unique_ptr<vando::LineSource> editor = vando::TerminalLineEditor();
  // The console gets only a plain pointer; editor stays the owner and has to live as long as the
  // run.
  con.AttachLineSource(editor.get());
  program->csv = cl.csv;
  program->charts = cl.charts;
  // Declared outside the try, so that the stream still exists when the handler flushes the printer
  // copy.
  std::ofstream printer;
  try {
    vando::RunVando(*program, printer);
  } catch (const vando::ProgramExit& e) {
    // Flushes the printer first, as only then is a late write error known, and may add a message
    // to the screen; the Flush after it brings that message out.
    con.TellPrinterFailure();
    con.Flush();
    // Only a normal end becomes kExitPrinterFailed; a fatal status says more and is kept.
    if (e.status == vando::kExitNormal && con.PrinterFailed()) return vando::kExitPrinterFailed;
    return e.status;
  }
}
