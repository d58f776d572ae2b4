// Every path a request names is confined to the served folder: relative,
// no "..", and no link that leads out of it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vando {

// The file `relative` names inside `root` (a canonical folder). A file
// that need not exist yet (`existing` false) must have its folder inside.
// Empty, and `why` says why, when the name is refused.
std::optional<std::filesystem::path> Confined(const std::filesystem::path& root, const std::string& relative,
                                              std::string& why, bool existing = true);
// The whole of `file` (a name Confined gave), checked as it is opened: a
// plain file inside `root`, however its folders changed since Confined
// looked (a link swapped in between). None, and `why`, else; `name` is the
// request's for the message.
std::optional<std::string> ReadConfined(const std::filesystem::path& root, const std::filesystem::path& file,
                                        const std::string& name, std::string& why);
// "NAME is a named pipe, not a file" when `file` is no plain file, else
// empty. Only plain files are opened: a named pipe would hold the request
// until a writer came.
std::string NotAFile(const std::filesystem::path& file, const std::string& name);
// The name of `file` (inside `root`) relative to it, with '/' between parts.
std::string RelativeName(const std::filesystem::path& root, const std::filesystem::path& file);
// True when `p` (canonical) is `root` or lies inside it.
bool WithinRoot(const std::filesystem::path& root, const std::filesystem::path& p);

}  // namespace vando
