// The plans of the served folder, for the routes of plans and runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vando {

class Json;
struct Plan;

// The folder's *.toml files, by name.
std::vector<std::string> PlanFiles(const std::filesystem::path& root);
// A plain file's whole text; empty when it is no plain file or does not read.
std::optional<std::string> ReadText(const std::filesystem::path& file);
// What a plan names: its stands and their sources, the options in force,
// the output files (relative to `root`).
void PlanJson(Json& j, const Plan& plan, const std::filesystem::path& root);

}  // namespace vando
