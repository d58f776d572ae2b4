// Replace a file without ever leaving it half written.
#pragma once

#include <filesystem>
#include <string>

namespace vando {

// Writes `content` under a temporary name beside `target` and renames it
// over the target. On failure returns the errno and leaves the target as it was.
int WriteFileAtomically(const std::filesystem::path& target, const std::string& content);

}  // namespace vando
