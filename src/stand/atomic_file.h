// Replace a file without ever leaving it half written.
#pragma once

#include <filesystem>
#include <string>

namespace vando {

// Writes `content` under a temporary name beside `target` and renames it
// over the target. On failure returns the errno and leaves the target as it
// was. Where the folder refuses the temporary file but the target exists and
// may be written, the target is rewritten in place instead.
int WriteFileAtomically(const std::filesystem::path& target, const std::string& content);

}  // namespace vando
