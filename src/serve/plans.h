// The plans of the served folder, for the routes of plans and runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vando {

class Json;
struct Plan;
struct PlanError;
struct Site;

// The folder's *.toml files, by name.
std::vector<std::string> PlanFiles(const std::filesystem::path& root);
// The plan `text` of `file` (inside the served folder) read by the plan
// reader, as the page may use it: every file it names (stands, their
// patterns' folders, the inventory, the species table, the outputs, and
// the set-up files beside it) lies inside the folder, links resolved. A
// name outside is the plan's error, found before any file is read.
std::optional<PlanError> ServedPlan(const Site& site, const std::filesystem::path& file, const std::string& text,
                                    Plan& plan);
// What a plan names: its stands and their sources, the options in force,
// the output files (relative to `root`).
void PlanJson(Json& j, const Plan& plan, const std::filesystem::path& root);

}  // namespace vando
