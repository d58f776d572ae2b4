#include "plan/stand_job.h"

#include <gtest/gtest.h>

#include <fstream>

#include "stand/test_data.h"

namespace vando {
namespace {

struct PlanFolder : DataFolder {
  PlanFolder() : DataFolder({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT"}) {}
  // The plan's first stand, projected.
  StandRows Run(const std::string& text) {
    SpeciesTable sp;
    Devices dev;
    const auto error = ParsePlan(text, dir / "plan.toml", plan, sp, dev, "");
    EXPECT_FALSE(error) << error->What();
    if (error) return {};
    return ProjectPlanStand(plan, sp, dev, plan.stands.at(0));
  }
  Plan plan;
};

// OAKHICK holds 66 records; each row thinning splits every standing one, so
// the third fills the list to 200 and the fourth finds it full. The dialogue
// says so and asks for the next action: the stand's message says what the
// dialogue said, not only that it asked another question.
TEST(PlanStandJob, AnAnswerTheDialogueGoesPastIsNamedWithWhatTheDialogueSaid) {
  PlanFolder f;
  std::string text = "stands = [\"OAKHICK.DAT\"]\n[options]\nC = 1\n";
  for (int k = 0; k < 4; ++k) text += "[[management]]\ncycle = 1\naction = \"row_thin\"\npercent = 10\n";
  const StandRows out = f.Run(text);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.message,
            "management[4] (row_thin in 2034): the dialogue asked \"Action?\" where the plan answers "
            "\"proportion of the stand\"; the screen before: ***  Management Action:  Row thin. "
            "Tree list is full.  No row thinning may be done.");
}

// A plan may name any file as a stand. One that is no tree list fails with
// the reader's message, which shows no more of the file than a number's
// width, escapes its control characters, and keeps no header fields of it.
TEST(PlanStandJob, AFileThatIsNoTreeListIsNotCopiedIntoTheResults) {
  PlanFolder f;
  {
    std::ofstream out(f.dir / "shadow", std::ios::binary);
    out << "root:$6$Zq1x8a0B$wnPq3cVdFvKmL2sRtYu:19000:0:99999:7:::\n"
           "daemon:*:19000:0:99999:7:::\n";
    std::ofstream bin(f.dir / "binary", std::ios::binary);
    bin << "\x7f" "ELF\x02\x01\x01" "000000000000000000000000000000000000000000000000000000000000000"
           "\n\x1b[2J\x07\x01\x02\x03\x04\x05\x06\x0e\x0f\n";
  }
  struct Case {
    const char* file;
    std::string message;
  } cases[] = {
      {"shadow", "ERROR READING \"shadow\" AT LINE 2: site index 1 is \"daemon:*:190...\", not a number.  "
                 "PROGRAM ENDS."},
      {"binary", "ERROR READING \"binary\" AT LINE 2: site index 1 is \"\\x1B[2J\\x07\\x01\\x02\\x03\\x04\\x05\\x06\\x0E...\", "
                 "not a number.  PROGRAM ENDS."},
  };
  for (const Case& c : cases) {
    const StandRows out = f.Run("stands = [\"" + std::string(c.file) + "\"]\n");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(out.property, "") << c.file;
    EXPECT_EQ(out.stand, "") << c.file;
  }
}

}  // namespace
}  // namespace vando
