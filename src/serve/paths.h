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
// The name of `file` (inside `root`) relative to it, with '/' between parts.
std::string RelativeName(const std::filesystem::path& root, const std::filesystem::path& file);
// True when `p` (canonical) is `root` or lies inside it.
bool WithinRoot(const std::filesystem::path& root, const std::filesystem::path& p);

}  // namespace vando
