// A plan: any bytes as the plan file, in a folder of the fixture stands.
// A plan the reader takes must hold options the run options menu accepts
// and stands that exist; its first stand is then projected, and must end,
// ok or failed with a message, never by a crash or without end.
#include <cstdint>
#include <string>

#include "driver/screens.h"
#include "fuzz_support.h"
#include "plan/plan.h"
#include "plan/stand_job.h"

using namespace vando;
using namespace vando::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetWorkFolder();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Paths stay inside the fixture folder.
  if (text.find('/') != std::string::npos) return 0;
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  const auto error = ParsePlan(text, WorkFolder() / "plan.toml", plan, sp, dev, "");
  if (error) {
    if (error->message.empty()) Finding("a plan is refused without a message");
    return 0;
  }
  RunOptions o = plan.options;
  for (int k = 0; k < 10; ++k)
    if (!RunOptionMessage(o, k, o.at(k)).empty()) Finding("a plan's options break the menu's rules");
  if (plan.stands.empty()) Finding("a plan without stands is taken");
  for (const PlanStand& s : plan.stands)
    if (!s.imported && !std::filesystem::exists(s.file)) Finding("a plan's stand file does not exist");
  // Long projections say nothing new about the plan's answers.
  if (plan.options.C > 12 || plan.options.B > 50) return 0;
  const StandRows rows = ProjectPlanStand(plan, sp, dev, plan.stands.front());
  if (!rows.ok && rows.message.empty()) Finding("a stand fails without a message");
  if (!rows.ok && !rows.tables.empty()) Finding("a failed stand keeps rows");
  return 0;
}
