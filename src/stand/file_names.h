// Checks on the file names a user types.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vando {

// A control character (NUL included) would open another file than the one
// the screen shows.
bool HasControlCharacter(std::string_view name);
inline constexpr std::string_view kControlMessage =
    "A FILE NAME MUST NOT HOLD A CONTROL CHARACTER.";

// The printer file or one of the option and species files of the working
// folder, whatever the case or path spelling of the name; a tree list saved
// over one of them would destroy a printout or break the next start.
bool IsProgramFile(const std::filesystem::path& name);

// What a name that exists but is not a plain file is ("A FOLDER", "A
// DEVICE"...), for a message; empty for a plain file or a name that does not
// exist. Such a name is never opened: a named pipe would block the run.
std::string_view NotAPlainFile(const std::filesystem::path& name);
// The same in lower case, for the messages written in lower case ("a folder").
std::string NotAPlainFileLower(const std::filesystem::path& name);

}  // namespace vando
