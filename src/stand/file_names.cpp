/*
 * Judges a typed name by its characters, by whether it leads to one of four files of the working
 * folder, and by the kind of file it is. No check opens the file, and none relies on another
 * having run first.
 */
#include "stand/file_names.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vando {
namespace fs = std::filesystem;

bool HasControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without the cast.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

bool IsProgramFile(const fs::path& name) {
  static const char* const kOwn[] = {"LPT1", "RUNOPT.DEF", "ROVOZED.DAT", "ECON.DEF"};
  std::error_code ec;
  std::string base = name.filename().string();
  std::transform(base.begin(), base.end(), base.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Resolving links and ".." on both sides lets sub/../Lpt1 match, even when no such file exists
  // yet.
  fs::path here = fs::weakly_canonical(fs::current_path(ec), ec);
  fs::path folder = fs::weakly_canonical(fs::absolute(name, ec).parent_path(), ec);
  for (const char* own : kOwn) {
    if (base == own && folder == here) return true;
    // Another name for the same file: a link, or a spelling the checks above miss.
    std::error_code eq;
    if (fs::equivalent(name, own, eq)) return true;
  }
  return false;
}

std::string_view NotAPlainFile(const fs::path& name) {
  std::error_code ec;
  fs::file_status s = fs::status(name, ec);
  // An unreadable status also gives an empty answer, so empty does not promise that the name can
  // be opened.
  if (ec) return "";
  switch (s.type()) {
    case fs::file_type::regular:
    case fs::file_type::not_found: return "";
    case fs::file_type::directory: return "A FOLDER";
    case fs::file_type::fifo: return "A NAMED PIPE";
    case fs::file_type::socket: return "A SOCKET";
    case fs::file_type::block:
    case fs::file_type::character: return "A DEVICE";
    default: return "AN UNKNOWN KIND OF FILE";
  }
}

std::string NotAPlainFileLower(const fs::path& name) {
  std::string kind(NotAPlainFile(name));
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return kind;
}

}  // namespace vando
