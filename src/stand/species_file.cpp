#include "stand/species_file.h"

#include <cerrno>

#include "stand/file_names.h"
#include "text/format.h"
#include "text/line_reader.h"
#include "text/printable.h"

namespace vando {
namespace {

constexpr const char* kFile = "ROVOZED.DAT";

// The one message of a species table line that cannot be read; `file` is
// the name the table was given by (the dialogue's is ROVOZED.DAT).
[[noreturn]] void FailAtLine(Program& p, std::string_view file, const std::string& why) {
  p.con.Say(" ERROR READING \"" + std::string(file) + "\" AT LINE " + std::to_string(p.speciesLine) +
            ":");
  p.con.Say(" " + why + ".  PROGRAM ENDS.");
  FatalStop(p.con);
}

void LoadSpeciesTableAs(Program& p, const std::filesystem::path& file, const std::string& name,
                        std::ofstream* printer);

bool NextLineOf(Program& p, std::string_view file, std::string& line) {
  const LineRead got = ReadBoundedLine(p.speciesFile, line);
  if (got == LineRead::End) return false;
  ++p.speciesLine;
  if (got == LineRead::TooLong) FailAtLine(p, file, LineTooLongReason());
  return true;
}

// The species table file read strictly in sequence, line by line.
class SectionReader {
 public:
  SectionReader(Program& p, std::string file) : p_(p), file_(std::move(file)) {}

  std::string Next(std::string_view expected) {
    std::string line;
    if (!NextLineOf(p_, file_, line))
      Fail("the file ends where " + std::string(expected) + " should follow");
    return line;
  }

  void Skip3(std::string_view before) {
    for (int k = 0; k < 3; ++k) Next(std::string("the 3 heading lines before ") + std::string(before));
  }

  // Free-form numbers separated by blanks, commas or line ends; the next
  // section starts after the line holding the last one.
  template <typename T>
  void Numbers(T* out, int n, std::string_view what) {
    int got = 0;
    std::string line;
    while (got < n) {
      // The message is built only when it is needed: this runs for every line.
      if (!NextLineOf(p_, file_, line))
        Fail("the file ends where " + std::to_string(n) + " numbers of the " +
             std::string(what) + " should follow");
      std::string_view rest = line;
      std::string_view w;
      while (got < n && NextWord(rest, w)) {
        FieldRead read;
        if constexpr (std::is_same_v<T, int>) {
          read = ReadIntField(w, out[got]);
        } else {
          read = ReadRealField(w, 0, out[got]);
        }
        if (read != FieldRead::Ok)
          Fail("value " + std::to_string(got + 1) + " of the " + std::string(what) + " is \"" +
               Printable(w, kQuotedNumber) + "\", " + (read == FieldRead::OutOfRange ? "out of range" : "not a number"));
        ++got;
      }
    }
  }

  // The next word of `rest` into `w`, taking it off `rest`; blanks, commas
  // and other white space separate words.
  static bool NextWord(std::string_view& rest, std::string_view& w) {
    // The white space of the C locale, tested here rather than by a library
    // call for every character of the table.
    auto gap = [](char c) { return c == ',' || c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t b = 0;
    while (b < rest.size() && gap(rest[b])) ++b;
    std::size_t e = b;
    while (e < rest.size() && !gap(rest[e])) ++e;
    w = rest.substr(b, e - b);
    rest.remove_prefix(e);
    return !w.empty();
  }

  [[noreturn]] void Fail(const std::string& why) { FailAtLine(p_, file_, why); }

 private:
  Program& p_;
  std::string file_;
};

void ReadSpeciesLines(Program& p, SectionReader& r) {
  SpeciesTable& sp = p.sp;
  for (int i = 1;; ++i) {
    if (i > kSpeciesSlots) {
      p.con.Say("0VANDO ALLOWS A MAXIMUM OF" + I(kMaxSpecies, 4) + " SPECIES.");
      p.con.Say(" PROGRAM ENDS.");
      FatalStop(p.con);
    }
    std::string line = r.Next("a species line or the -1 line");
    int keld = 0, grp = 0;
    if (!ParseIntField(Columns(line, 1, 3), keld))
      r.Fail("the KELD code in columns 1-3 is not a whole number");
    if (keld == -1) {
      sp.NSPEC = i - 1;
      return;
    }
    if (!ParseIntField(Columns(line, 6, 3), grp) || grp < 1 || grp > kGroups)
      r.Fail("the species group in columns 6-8 must be a whole number 1 to 31");
    sp.keld[i - 1] = keld;
    sp.grp[i - 1] = grp;
    sp.name[i - 1] = Columns(line, 11, 12);
  }
}

}  // namespace

// The opening texts follow the sections in the dialogue's ROVOZED.DAT.
bool NextSpeciesLine(Program& p, std::string& line) { return NextLineOf(p, kFile, line); }

void LoadSpeciesTable(Program& p, const std::filesystem::path& dir,
                      std::ofstream& printer) {
  LoadSpeciesTableAs(p, dir / kFile, kFile, &printer);
}

void LoadSpeciesTableFile(Program& p, const std::filesystem::path& file, std::ofstream* printer) {
  LoadSpeciesTableAs(p, file, file.string(), printer);
}

namespace {

// The table read from `file`, its messages naming it `name`.
void LoadSpeciesTableAs(Program& p, const std::filesystem::path& file, const std::string& name,
                        std::ofstream* printer) {
  const std::filesystem::path dir = file.parent_path();
  // A named pipe would block the start, a device feed it without end.
  if (std::string_view kind = NotAPlainFile(file); !kind.empty()) {
    p.con.Say(" ERROR OPENING \"" + name + "\": IT IS " + std::string(kind) +
              ", NOT A FILE.  PROGRAM ENDS.");
    FatalStop(p.con);
  }
  p.speciesFile.open(file);
  if (!p.speciesFile) {
    int err = errno;
    p.con.Say(" ERROR OPENING \"" + name + "\".  IOSTAT=" + I(err, 5) + ".  PROGRAM ENDS.");
    FatalStop(p.con);
  }
  p.speciesLine = 0;
  SpeciesTable& sp = p.sp;
  SectionReader r(p, name);
  r.Skip3("the table title");
  sp.title = Columns(r.Next("the table title"), 1, 76);
  r.Skip3("the device numbers");
  int devices[3];
  r.Numbers(devices, 3, "device numbers");
  p.dev = {devices[0], devices[1], devices[2]};
  r.Skip3("the group names");
  for (int g = 0; g < kGroups; ++g) sp.groupName[g] = Columns(r.Next("31 group names"), 1, 12);

  if (printer) {
    printer->open(dir / "LPT1", std::ios::app);
    if (!*printer) {
      int err = errno;
      p.con.Say(" ERROR OPENING \"LPT1\".  IOSTAT=" + I(err, 5) + ".  PROGRAM ENDS.");
      FatalStop(p.con);
    }
    p.con.AttachPrinter(printer);
    std::error_code ec;
    if (std::filesystem::file_size(dir / "LPT1", ec) > 0 && !ec) p.con.PrinterNewPageFirst();
  }

  r.Skip3("the species list");
  ReadSpeciesLines(p, r);
  r.Skip3("the run option defaults");
  int opts[10];
  r.Numbers(opts, 10, "run option defaults");
  for (int k = 0; k < 10; ++k) p.opt.at(k) = opts[k];
  // The real-valued sections, in file order, each after its 3 heading lines.
  struct Section {
    const char* what;
    float* into;
    int count;
  };
  const Section sections[] = {
      {"default stumpage rates", sp.stumpage.data(), 3},
      {"minimum sawlog DBH table", sp.SAWDBH.data(), kGroups},
      {"minimum pulpwood DBH table", sp.PULPDBH.data(), kGroups},
      {"crown table", sp.crown.data(), 4 * kGroups},
      {"potential growth table", sp.potential.data(), 6 * kGroups},
      {"growth modifier table", sp.modifier.data(), 3 * kGroups},
      {"mortality table", sp.mortality.data(), 5 * kGroups},
      {"CFMA table", sp.CFMA.data(), 4 * kGroups},
      {"CFMU table", sp.CFMU.data(), 4 * kGroups},
      {"BFSAW table", sp.BFSAW.data(), 4 * kGroups},
      {"CFSAW table", sp.CFSAW.data(), 4 * kGroups},
      {"WTCOEF table", sp.WTCOEF.data(), 8 * kGroups},
      {"WDENS table", sp.WDENS.data(), kGroups},
  };
  for (const Section& s : sections) {
    r.Skip3(std::string("the ") + s.what);
    r.Numbers(s.into, s.count, s.what);
  }
  r.Skip3("the volume unit label");
  sp.volLabel = Columns(r.Next("the volume unit label"), 1, 8);
  r.Numbers(sp.BFRATIO.data(), 26, "BFRATIO table");
  r.Skip3("the introduction");

  p.marks = RunMarks{};
  // The economic settings start from the table's rates: a harvest may be
  // valued before the first visit to the economics menu loads ECON.DEF.
  p.econ.stumpage = sp.stumpage;
  p.econ.priceCount = 0;
}

}  // namespace

int FindSpecies(const SpeciesTable& sp, int keld) {
  for (int i = 1; i <= sp.NSPEC; ++i)
    if (sp.keld[i - 1] == keld) return i;
  return 0;
}

int GroupOfKeld(const SpeciesTable& sp, int keld) {
  int slot = FindSpecies(sp, keld);
  if (slot > 0) return sp.grp[slot - 1];
  return keld < 300 ? 4 : 29;
}

}  // namespace vando
