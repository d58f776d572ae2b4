// The tree-list file names the import gives its stands.
#include <cctype>
#include <set>
#include <unordered_map>

#include "import/import.h"
#include "text/digest.h"

namespace vando {
namespace {

constexpr int kNameLength = 28;  // file name with ".DAT" fits the 32 of the question

// A stand id as a file name every file system takes: letters and digits
// in upper case, '-' and '_' kept (a leading '-' would read as an option),
// every run of other characters one '_'.
std::string NaturalBase(const std::string& id) {
  std::string base;
  bool mapped = false;  // the last character was mapped to '_'
  for (std::size_t i = 0; i < id.size(); ++i) {
    const auto c = static_cast<unsigned char>(id[i]);
    if (c < 0x80 && std::isalnum(c)) {
      base += static_cast<char>(std::toupper(c));
      mapped = false;
    } else if ((c == '-' && !base.empty()) || c == '_') {
      base += static_cast<char>(c);
      mapped = false;
    } else if (!mapped) {
      base += '_';
      mapped = true;
    }
  }
  return base;
}

// Device names of other systems and the program's own files.
bool Reserved(const std::string& base) {
  static const std::set<std::string> kNames = {"CON", "PRN", "AUX", "NUL", "ROVOZED",
                                               "RUNOPT", "ECON"};
  if (kNames.count(base)) return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

}  // namespace

std::string StandFileName(const std::string& id, int attempt) {
  // A clash is told apart by the id itself, so a stand added to an
  // inventory renames no other stand's file.
  const std::string suffix =
      attempt == 0 ? "" : "_" + ShortDigest(attempt == 1 ? id : id + "#" + std::to_string(attempt));
  std::string base = NaturalBase(id).substr(0, kNameLength - suffix.size());
  if (Reserved(base)) base = base.substr(0, kNameLength - suffix.size() - 1) + "_";
  return base + suffix + ".DAT";
}

// Stands in order of their ids take their names first come; a name
// already taken gets the short digest of the id.
void NameStandFiles(std::vector<ImportedStand>& stands) {
  std::unordered_map<std::string, std::string> owner;  // file name -> stand id
  owner.reserve(stands.size() * 2);
  for (ImportedStand& s : stands) {
    const std::string natural = StandFileName(s.id);
    std::string name = natural;
    for (int n = 1; owner.count(name); ++n) name = StandFileName(s.id, n);
    if (name != natural) s.sameNameAs = owner[natural];
    owner[name] = s.id;
    s.fileName = name;
  }
}

}  // namespace vando
