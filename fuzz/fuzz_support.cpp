#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "stand/species_file.h"

namespace fs = std::filesystem;

namespace vando::fuzz {
namespace {

// What tells a file's copy in the working folder apart from the one we
// wrote: a rename puts a new file in place, a write changes the time or size.
struct Stamp {
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  bool operator==(const Stamp& o) const {
    return inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

Stamp StampOf(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_size, st.st_mtim};
}

// The fixture files by name, as they were at start, with the stamp of the
// copy we last wrote in the working folder.
struct FixtureFile {
  std::string bytes;
  Stamp written;
};

std::map<std::string, FixtureFile>& Fixtures() {
  static std::map<std::string, FixtureFile> files;
  return files;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

const fs::path& WorkFolder() {
  static const fs::path dir = [] {
    std::string templ = (fs::temp_directory_path() / "vando-fuzz-XXXXXX").string();
    if (!mkdtemp(templ.data())) Finding("cannot make a temporary folder");
    fs::path d(templ);
    for (const auto& entry : fs::directory_iterator(fs::path(VANDO_FIXTURES) / "base"))
      Fixtures()[entry.path().filename().string()].bytes = Slurp(entry.path());
    fs::current_path(d);
    // The folder goes when the process ends normally (after the statics,
    // hence a copy of its own); a crash or a time limit leaves it, and
    // scripts/fuzz.sh removes what is left.
    static const fs::path* const keep = new fs::path(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*keep, ec);
    });
    return d;
  }();
  return dir;
}

void ResetWorkFolder() {
  const fs::path& dir = WorkFolder();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!Fixtures().count(entry.path().filename().string())) fs::remove_all(entry.path(), ec);
  }
  // A copy with an unchanged stamp still holds the fixture: rewriting all
  // of them for every input would cost more than most inputs.
  for (auto& [name, file] : Fixtures()) {
    const fs::path path = dir / name;
    if (file.written.size >= 0 && StampOf(path) == file.written) continue;
    WriteWorkFile(name, file.bytes);
    file.written = StampOf(path);
  }
}

std::string FixtureText(std::string_view folder, std::string_view name) {
  return Slurp(fs::path(VANDO_FIXTURES) / folder / name);
}

void AddFixture(std::string_view folder, std::string_view name) {
  WorkFolder();
  FixtureFile& file = Fixtures()[std::string(name)];
  file = FixtureFile{};
  file.bytes = FixtureText(folder, name);
}

void WriteWorkFile(std::string_view name, std::string_view bytes) {
  std::ofstream out(WorkFolder() / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Finding("cannot write a file of the working folder");
}

std::string ReadWorkFile(std::string_view name) { return Slurp(WorkFolder() / name); }

void CountingSink::Add(std::size_t n) {
  count_ += n;
  if (count_ > limit_) throw OutputLimit{};
}

CountingSink::int_type CountingSink::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) Add(1);
  return traits_type::not_eof(c);
}

std::streamsize CountingSink::xsputn(const char*, std::streamsize n) {
  Add(static_cast<std::size_t>(n));
  return n;
}

Harness::Harness(std::string keys, std::size_t outputLimit)
    : keyboard(std::move(keys)),
      screenSink(outputLimit),
      printerSink(outputLimit),
      screen(&screenSink),
      printer(&printerSink),
      con(keyboard, screen, false),
      program(std::make_unique<Program>(con)) {
  // The limit's exception must reach the target, not stop at the stream.
  screen.exceptions(std::ios::badbit);
  printer.exceptions(std::ios::badbit);
  con.AttachPrinter(&printer);
}

const SpeciesTable& FixtureSpecies() {
  static const SpeciesTable table = [] {
    ResetWorkFolder();
    Harness h("");
    std::ofstream lpt;
    try {
      LoadSpeciesTable(h.p(), WorkFolder(), lpt);
    } catch (const ProgramExit&) {
      Finding("the fixture species table does not read");
    }
    return h.p().sp;
  }();
  return table;
}

void FindingDiff(std::string_view what, std::string_view a, std::string_view b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  auto line = [at](std::string_view s) {
    std::size_t start = s.rfind('\n', at == 0 ? 0 : at - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    return s.substr(start, s.find('\n', start) - start);
  };
  std::string_view la = line(a), lb = line(b);
  std::fprintf(stderr, "first:  [%.*s]\nsecond: [%.*s]\n", static_cast<int>(la.size()), la.data(),
               static_cast<int>(lb.size()), lb.data());
  Finding(what);
}

void Finding(std::string_view what) {
  std::fprintf(stderr, "FINDING: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace vando::fuzz
