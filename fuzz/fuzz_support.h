// What the fuzz targets share: a private working folder seeded with the
// fixture files, and a program whose keyboard is a text and whose screen
// and printer are counted, not kept.
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "console/console.h"
#include "stand/records.h"

namespace vando::fuzz {

// A fresh temporary folder holding a copy of tests/fixtures/base, made
// the working folder on the first call; every file the targets read or
// write lives there. (Corpus folders must hence be given to the targets
// with absolute paths.)
const std::filesystem::path& WorkFolder();
// Puts the fixture files back as they were and removes every other file,
// so that each input starts from the same folder.
void ResetWorkFolder();
// The text of a file of tests/fixtures/FOLDER.
std::string FixtureText(std::string_view folder, std::string_view name);
// Makes a file of tests/fixtures/FOLDER one of the working folder's own,
// put back by every ResetWorkFolder.
void AddFixture(std::string_view folder, std::string_view name);
// Replaces one file of the working folder.
void WriteWorkFile(std::string_view name, std::string_view bytes);
std::string ReadWorkFile(std::string_view name);

// Thrown by a sink that has taken more than its limit.
struct OutputLimit {};

// An output sink that counts characters and drops them; past `limit` it
// throws OutputLimit, so that a run that prints without end is cut short.
class CountingSink : public std::streambuf {
 public:
  explicit CountingSink(std::size_t limit) : limit_(limit) {}
  std::size_t count() const { return count_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void Add(std::size_t n);
  std::size_t limit_;
  std::size_t count_ = 0;
};

// A program on a keyboard text; screen and printer go to counting sinks.
struct Harness {
  explicit Harness(std::string keys, std::size_t outputLimit = 64u << 20);
  std::istringstream keyboard;
  CountingSink screenSink, printerSink;
  std::ostream screen, printer;
  Console con;
  std::unique_ptr<Program> program;
  Program& p() { return *program; }
};

// The species table of the fixtures, read once.
const SpeciesTable& FixtureSpecies();

// Aborts with a message: an invariant of the program does not hold.
[[noreturn]] void Finding(std::string_view what);
// The same, showing the first line where two texts that should agree differ.
[[noreturn]] void FindingDiff(std::string_view what, std::string_view a, std::string_view b);

}  // namespace vando::fuzz
