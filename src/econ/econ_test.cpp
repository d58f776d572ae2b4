// Economic settings, ECON.DEF, the diary operations and the menu dialogue.
#include <gtest/gtest.h>

#include <cmath>

#include "econ/econ_test_rig.h"
#include "stand/test_folder.h"
#include "text/format.h"

namespace vando {
namespace {
using testing::CountOf;
using testing::EconRig;

// Takes one line through parsing and FirstVisit, first with inflation and then without, where the
// real rate is simply the discount rate.
TEST(EconDefaults, FieldsWithImpliedDecimalsAndTheFirstVisitRates) {
  EconSettings e;
  // The first three fields have no decimal point and are read in hundredths, so 125 is a rate of
  // 1.25; the fields with a point are taken as typed.
  ASSERT_EQ(ParseEconDefaults("   125   100    50   2.5     1 10.00  4.00     0", e), "");
  EXPECT_FLOAT_EQ(e.stumpage[0], 1.25f);
  EXPECT_FLOAT_EQ(e.stumpage[1], 1.00f);
  EXPECT_FLOAT_EQ(e.stumpage[2], 0.50f);
  EXPECT_FLOAT_EQ(e.priceInflation, 2.5f);
  EXPECT_EQ(e.cashFlowSwitch, 1);
  EXPECT_FLOAT_EQ(e.discountRate, 10.0f);
  EXPECT_FLOAT_EQ(e.generalInflation, 4.0f);
  EXPECT_EQ(e.discountSwitch, 0);

  EconRig rig;
  rig.p.econ = e;
  FirstVisit(rig.p);
  EXPECT_TRUE(rig.p.econ.nominal);
  EXPECT_EQ(F(rig.p.econ.realRate, 5, 2), " 5.77");  // 1.10 / 1.04 = 1.0577

  rig.p.econ.generalInflation = 0;
  FirstVisit(rig.p);
  EXPECT_FALSE(rig.p.econ.nominal);
  EXPECT_FLOAT_EQ(rig.p.econ.realRate, 10.0f);
}

// The first four lines have one bad field each and cover the four kinds of refusal: not a number,
// switch out of range, not a whole number, and rate out of range. The short line shows that a
// negative rate is refused before the blank fields are reached.
TEST(EconDefaults, BadFieldsAreNamedWithTheirColumns) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"200.00  8.00  2.00  0.00     0  5.x0  0.00     0",
       "the discount rate in columns 31-36 is not a number"},
      {"200.00  8.00  2.00  0.00     2  5.00  0.00     0",
       "the cash-flow table switch in columns 25-30 must be 0 or 1"},
      {"200.00  8.00  2.00  0.00     0  5.00  0.00   1.5",
       "the discounting switch in columns 43-48 is not a whole number"},
      {"200.00  8.00  2.00 101.0     0  5.00  0.00     0",
       "the stumpage price inflation rate in columns 19-24 must be 0 to 100"},
      {"-20.00  8.00", "the default sawtimber stumpage rate in columns 1-6 must be 0 to 999.99"},
  };
  for (const Case& c : cases) {
    EconSettings e;
    EXPECT_EQ(ParseEconDefaults(c.line, e), c.message) << c.line;
  }
  // A short line is read as blank fields, that is zeros.
  EconSettings e;
  // Set to 7 beforehand so that the 0 below shows the blank field was stored and not passed over.
  e.discountRate = 7;
  EXPECT_EQ(ParseEconDefaults("250.00", e), "");
  EXPECT_FLOAT_EQ(e.discountRate, 0.0f);
}

TEST(EconDefaults, WrittenLineReadsBackTheSameValues) {
  EconSettings e;
  e.stumpage = {999.99f, 12.5f, 0};
  e.priceInflation = 100;
  e.cashFlowSwitch = 1;
  e.discountRate = 0.01f;
  e.generalInflation = 3.25f;
  e.discountSwitch = 1;
  const std::string line = EconDefaultsLine(e);
  // The inflation rate of 100.00 fills its six columns and touches the 0.00 before it. The line
  // still reads back because the parser goes by column.
  EXPECT_EQ(line, "999.99 12.50  0.00100.00     1  0.01  3.25     1\n");
  EconSettings back;
  // The first 48 characters are the eight fields; the line end after them is left off.
  ASSERT_EQ(ParseEconDefaults(line.substr(0, 48), back), "");
  EXPECT_EQ(EconDefaultsLine(back), line);
}

// Covers both ways loading can end the program: a field that does not read, then no file at all.
// The second text given to the rig is the content of ECON.DEF.
TEST(EconDefaults, BadFileEndsTheProgramNamingFileLineAndField) {
  EconRig rig(std::string(5, '\n'), "200.00  8.00  2.00  0.00     0  five  0.00     0\n");
  EXPECT_THROW(LoadEconDefaults(rig.p), ProgramExit);
  // The blank in front of each message is carriage control and does not appear on the screen.
  EXPECT_NE(rig.out.str().find("ERROR READING \"ECON.DEF\" AT LINE 1:\n"
                               "the discount rate in columns 31-36 is not a number.  Program ends."),
            std::string::npos)
      << rig.out.str();
  std::filesystem::remove(kEconFile);
  EXPECT_THROW(LoadEconDefaults(rig.p), ProgramExit);
  EXPECT_NE(rig.out.str().find("Cannot find \"ECON.DEF\".  Program ends.\n"), std::string::npos);
}

// Leaving the menu where ECON.DEF cannot be rewritten names the cause (once
// "Cannot find", for a file that is there) and leaves the file whole.
TEST(EconDefaults, OneThatCannotBeRewrittenIsNamedWithTheCause) {
  EconRig rig;
  const std::string before = TestFolder::Read(kEconFile);
  // Differs from the rate in the rig's file, so a rewrite that went through would show in the last
  // comparison.
  rig.p.econ.discountRate = 7;
  EXPECT_EQ(EndsInClosedFolder([&] { SaveEconDefaults(rig.p); }, rig.out,
                               "Cannot rewrite \"ECON.DEF\": Permission denied.  Program ends."),
            0);
  EXPECT_EQ(TestFolder::Read(kEconFile), before);
}

TEST(Diary, InflatedAmountOfAnOccurrenceTenYearsOn) {
  EconRig rig;
  rig.p.econ.generalInflation = 5;
  // The fourth value is the activity's additional rate. With base year 2000 the amount for 2010
  // lies in slot 10.
  rig.Diary({{true, 2010, 100, 2}});
  // Ten years at 1.05 * 1.02 = 1.071 turn 100 into about 198.6, while the base amount stays 100.
  const double want = 100 * std::pow(1.05 * 1.02, 10);
  EXPECT_NEAR(rig.p.econ.diary[0].inflAmount[10], want, 0.001);
  EXPECT_FLOAT_EQ(rig.p.econ.diary[0].baseAmount[10], 100);
}

TEST(Diary, CostsStayBeforeRevenues) {
  EconRig rig;
  rig.Diary({{true, 2001, 1}, {true, 2002, 2}, {false, 2003, 3}});
  // A third cost goes in behind the two others and gets number 3, which pushes the revenue from
  // index 2 to 3.
  EXPECT_EQ(InsertActivity(rig.p.econ, true), 3);
  const EconSettings& e = rig.p.econ;
  EXPECT_EQ(e.NC, 3);
  EXPECT_EQ(e.NR, 1);
  EXPECT_EQ(e.N, 4);
  EXPECT_TRUE(e.diary[2].name.empty());  // the vacated entry is cleared
  EXPECT_FLOAT_EQ(e.diary[2].baseAmount[3], 0);
  EXPECT_EQ(e.diary[3].occYear[0], 2003);  // the revenue moved up with its fields
  EXPECT_FLOAT_EQ(e.diary[3].baseAmount[3], 3);
}

TEST(Diary, RebasingFiveYearsEarlierMovesAnAnnualRun) {
  EconRig rig;
  EconSettings& e = rig.p.econ;
  e.generalInflation = 3;
  int k = InsertActivity(e, true);
  Activity& a = e.diary[k - 1];
  // No occurrences makes this an annual run: 20 a year in slots 0 to 9, for 2000 to 2009.
  a.occurrences = 0;
  a.firstYear = 2000;
  a.lastYear = 2009;
  for (int y = 0; y < 10; ++y) a.baseAmount[y] = 20;
  RecomputeInflated(e);
  ASSERT_EQ(RebaseConflict(e, 1995), "");
  Rebase(rig.p, 1995);
  EXPECT_EQ(e.baseYear, 1995);
  for (int y = 1; y <= 20; ++y) {
    // Seen from 1995, the year 2000 is the sixth and 2009 the fifteenth.
    const bool inRun = y >= 6 && y <= 15;
    EXPECT_FLOAT_EQ(a.baseAmount[y - 1], inRun ? 20.0f : 0.0f) << y;
    // The same 20 in 2000 now carries five years of growth, 20 * 1.03^5 or about 23.19, and the
    // slots outside the run must be back at 0.
    EXPECT_NEAR(a.inflAmount[y - 1], inRun ? 20 * std::pow(1.03, y - 1) : 0.0, 1e-3) << y;
  }
  // The end year stays 2020, so the analysis grows by the five years, from 21 to 26.
  EXPECT_EQ(e.length, 2020 - 1995 + 1);

  const Activity before = a;
  Rebase(rig.p, 1995);  // the same base year again changes nothing
  EXPECT_EQ(a.baseAmount, before.baseAmount);
  EXPECT_EQ(a.inflAmount, before.inflAmount);
}

// Tries both ends of the axis: a base year after the first activity, and one so early that the
// last activity no longer fits.
TEST(Diary, RebasingRefusesYearsOffTheAxis) {
  EconRig rig;
  rig.Diary({{true, 2000, 5}, {false, 2005, 9}});
  EXPECT_EQ(RebaseConflict(rig.p.econ, 2001),
            "THE DIARY HOLDS AN ACTIVITY IN 2000.  THE BASE YEAR CANNOT BE LATER.");
  EXPECT_EQ(RebaseConflict(rig.p.econ, 1885),
            "THE DIARY HOLDS AN ACTIVITY IN 2005.  THE BASE YEAR MUST BE 1886 OR LATER.");
  // From 1886 the year 2005 is exactly the 120th and last on the axis.
  EXPECT_EQ(RebaseConflict(rig.p.econ, 1886), "");
}

TEST(Diary, PeriodicOccurrencesSortedAndRepeatedYearFlagged) {
  EconRig rig;
  EconSettings& e = rig.p.econ;
  Activity a;
  a.occurrences = 3;
  const int typed[] = {2010, 2004, 2007};
  for (int j = 0; j < 3; ++j) {
    a.occYear[j] = typed[j];
    // Index 1 is the base year 2000, so the three years carry 11, 5 and 8; after sorting these
    // must still belong to their years.
    a.occIndex[j] = typed[j] - 2000 + 1;
  }
  SortOccurrences(e, a);
  EXPECT_EQ(a.occYear[0], 2004);
  EXPECT_EQ(a.occYear[1], 2007);
  EXPECT_EQ(a.occYear[2], 2010);
  EXPECT_EQ(a.occIndex[0], 5);
  EXPECT_EQ(a.occIndex[2], 11);
  EXPECT_FALSE(e.repeatedYear);

  // Only the years are retyped. The indexes no longer match them, which does not matter as only
  // the flag is checked.
  a.occYear[0] = 2010, a.occYear[1] = 2004, a.occYear[2] = 2010;
  SortOccurrences(e, a);
  EXPECT_TRUE(e.repeatedYear);
}

// Follows sale incomes through entry, removal by year and the two refusals, with another revenue
// present that must not be disturbed.
TEST(Diary, SaleIncomeReplacedPerYearAndRefusedPastTheTables) {
  EconRig rig;
  EconSettings& e = rig.p.econ;
  e.generalInflation = 4;
  e.priceInflation = 2;
  rig.Diary({{true, 2000, 50}, {false, 2003, 7}});
  EXPECT_EQ(AddSaleIncome(e, 300, 2010), "");
  EXPECT_EQ(AddSaleIncome(e, 100, 2020), "");
  const Activity& s = e.diary[2];
  EXPECT_TRUE(IsSaleIncome(s));
  EXPECT_FLOAT_EQ(s.addRate, 2);
  // 300 * (1.04 * 1.02)^10 is about 541.3: the price inflation was taken over as the activity's
  // own rate.
  EXPECT_NEAR(s.inflAmount[10], 300 * std::pow(1.04 * 1.02, 10), 0.01);
  // The removed income sat at index 2, between the other revenue and the income of 2020.
  RemoveSaleIncome(e, 2010);
  EXPECT_EQ(e.NR, 2);
  EXPECT_EQ(e.N, 3);
  EXPECT_EQ(e.diary[2].occYear[0], 2020);  // the later one moved down
  EXPECT_EQ(e.diary[1].occYear[0], 2003);  // other revenues stay

  // 2120 is one year past the axis and refused; 2119, in the next line, is its last year and
  // accepted.
  EXPECT_NE(AddSaleIncome(e, 10, 2000 + kYears), "");  // index 121
  EXPECT_EQ(AddSaleIncome(e, 10, 2000 + kYears - 1), "");
  while (e.N < kActivities) InsertActivity(e, false);
  // 2001 lies on the axis, so the full diary is the only ground for refusing it.
  EXPECT_EQ(AddSaleIncome(e, 10, 2001),
            "The diary already holds 30 activities; this sale income is not entered.");
  EXPECT_EQ(e.N, kActivities);
}

TEST(Diary, FirstVisitKeepsSaleIncomesValuedBeforeIt) {
  // Economics switched on between cycles: the harvest of 2010 is valued
  // before the stand's first visit, at the rates held until then.
  EconRig rig(std::string(200, '\n'), "200.00  8.00  2.00  3.00     0 10.00  4.00     0\n");
  EconSettings& e = rig.p.econ;
  e.priceInflation = 2;
  e.generalInflation = 0;
  ASSERT_EQ(AddSaleIncome(e, 300, 2010), "");
  EXPECT_NEAR(e.diary[0].inflAmount[10], 300 * std::pow(1.02, 10), 0.01);
  // Loading must come before FirstVisit, which derives the rates from the settings and refigures
  // the kept income with them. The diary is not part of the file and survives the load.
  LoadEconDefaults(rig.p);
  FirstVisit(rig.p);
  ASSERT_EQ(e.N, 1);
  EXPECT_EQ(e.NR, 1);
  EXPECT_EQ(e.NC, 0);
  const Activity& s = e.diary[0];
  EXPECT_TRUE(IsSaleIncome(s));
  EXPECT_EQ(s.occYear[0], 2010);
  // ECON.DEF now holds 3 % for new sale incomes, but this one keeps its 2 %.
  EXPECT_FLOAT_EQ(s.addRate, 2);  // the rate it was entered with
  EXPECT_FLOAT_EQ(s.baseAmount[10], 300);
  // About 541.3, where the amount was about 365.7 before the visit without general inflation.
  EXPECT_NEAR(s.inflAmount[10], 300 * std::pow(1.04 * 1.02, 10), 0.01);  // 4 % from ECON.DEF
  EXPECT_TRUE(e.nominal);
  // The entries behind the kept one have been cleared.
  EXPECT_FALSE(IsSaleIncome(e.diary[1]));
}

TEST(Diary, LengthFollowsTheDiscountingSwitch) {
  EconRig rig;
  rig.p.st.year = 2010;
  rig.p.st.cycle = 1;
  rig.p.econ.discountSwitch = 1;
  ComputeLength(rig.p);
  EXPECT_EQ(rig.p.econ.endYear, 2020);
  // The switch at 1 ends the analysis in the stand's year: 2000 to 2010 is 11 years. At 0 it runs
  // to the end year 2020 and has 21.
  EXPECT_EQ(rig.p.econ.length, 11);
  rig.p.econ.discountSwitch = 0;
  ComputeLength(rig.p);
  EXPECT_EQ(rig.p.econ.length, 21);
  rig.p.opt.C = 30;  // a projection past the year axis
  ComputeLength(rig.p);
  // The end year now lies beyond the axis, so the length is cut to 120 and the last year for
  // entries is 2119.
  EXPECT_EQ(rig.p.econ.length, kYears);
  EXPECT_EQ(LastEntryYear(rig.p), 2000 + kYears - 1);
}

// The dialogue: an annual cost and a periodic revenue typed in the diary
// editor, then Z, which rewrites ECON.DEF.
TEST(EconomicsMenu, DiaryEditorStoresWhatIsTyped) {
  // One typed line answers one prompt, in the order the dialogue asks. A refused answer uses up
  // its line and the prompt comes again, so each refusal needs a second line here.
  const std::string keys =
      "\n"            // first-visit pause
      "I\n"           // diary editor
      "1\n1\n"        // new activity: a cost
      "PLANTING COST OVER\n"
      "-101\n0\n"     // additional rate: refused, then 0
      "2\n"           // annual
      "2001\n2003\n"  // first and last year
      "12.5\n"
      "2\n2\n"        // new activity: a revenue
      "THINNING\n"
      "1\n"
      "3\n1\n2\n"     // periodic: 1 refused, 2 occurrences
      "2010\n250\n2005\n100000\n99999.99\n"
      "0\n"           // back to the menu
      "E\n2.5\n"
      "Z\n";
  EconRig rig(keys);
  EconomicsMenu(rig.p);
  const EconSettings& e = rig.p.econ;
  ASSERT_EQ(e.N, 2);
  // The name as typed has 18 characters; the diary keeps 15.
  EXPECT_EQ(e.diary[0].name, "PLANTING COST O");
  EXPECT_EQ(e.diary[0].occurrences, 0);
  EXPECT_EQ(e.diary[0].firstYear, 2001);
  EXPECT_EQ(e.diary[0].lastYear, 2003);
  // 2001 to 2003 are the second to fourth years of the axis; the years around them must stay 0.
  for (int y = 1; y <= 5; ++y) EXPECT_FLOAT_EQ(e.diary[0].baseAmount[y - 1], y >= 2 && y <= 4 ? 12.5f : 0) << y;
  const Activity& t = e.diary[1];
  EXPECT_EQ(t.occurrences, 2);
  // 2010 was typed first, so the ascending order comes from the sort.
  EXPECT_EQ(t.occYear[0], 2005);
  EXPECT_EQ(t.occYear[1], 2010);
  // 100000 was refused; the largest amount accepted lands on 2005, in slot 5.
  EXPECT_FLOAT_EQ(t.baseAmount[5], 99999.99f);
  // The typed rate of 1 % is the only growth, as this rig has no general inflation: 250 becomes
  // about 276.2.
  EXPECT_FLOAT_EQ(t.inflAmount[10], 250.0f * std::pow(1.01f, 10.0f));
  const std::string screen = rig.out.str();
  EXPECT_EQ(CountOf(screen, "VANDO ACCEPTS A PERCENT BETWEEN 0 AND 100"), 1);
  // The upper limit of 21 is the length of the analysis, 2000 to 2020.
  EXPECT_EQ(CountOf(screen, " VANDO ACCEPTS A NUMBER BETWEEN 2 AND 21"), 1);
  EXPECT_EQ(CountOf(screen, "VANDO ACCEPTS VALUES >= 0 AND <= 99999.99"), 1);
  // The row layouts, piece by piece: entry, name, year(s), cost, revenue, rate.
  const std::string annual = std::string(" ") + " 1" + "    " + "PLANTING COS" + "   " + "2001" +
                             "-" + "2003" + "  " + "     12.50" + "      0.00" + "     " + "   0.00";
  const std::string periodic = std::string(" ") + " 2" + "    " + "THINNING    " + "     " + "2005" +
                               "     " + "      0.00" + "  99999.99" + "     " + "   1.00" + "\n" +
                               std::string(24, ' ') + "2010" + "     " + "      0.00" +
                               "    250.00" + "     " + "   1.00";
  // The listing shows 12 characters of the name, and a further occurrence repeats neither number
  // nor name.
  EXPECT_NE(screen.find("\n" + annual + "\n"), std::string::npos);
  EXPECT_NE(screen.find("\n" + periodic + "\n"), std::string::npos);
  std::ifstream def(kEconFile);
  std::string line;
  std::getline(def, line);
  // Leaving with Z saved the settings: option E changed the fourth field to 2.50 and the others
  // are as before.
  EXPECT_EQ(line, "200.00  8.00  2.00  2.50     0  5.00  0.00     0");
}

// With L = 1 the editor refuses the occurrence types that have no
// acceptable year, and a 31st activity.
TEST(EconomicsMenu, EditorRefusesWhatTheTablesCannotHold) {
  const std::string keys =
      "\nJ\n1\n\n"          // switch 1 in the base year: refused
      "I\n1\n1\nONE YEAR\n0\n"
      "3\n2\n1\n2000\n5\n"  // periodic and annual refused, single taken
      "0\nZ\n";
  EconRig rig(keys);
  // Everything the first script expects to be refused depends on this single year: an analysis of
  // one year has no room for a periodic or an annual activity.
  rig.p.opt.C = 0;  // end year = base year: L = 1
  EconomicsMenu(rig.p);
  const std::string screen = rig.out.str();
  EXPECT_EQ(CountOf(screen, "THE LENGTH OF ANALYSIS MUST BE GREATER THAN 1 YEAR"), 1);
  // The refused change must leave the switch as it was.
  EXPECT_EQ(rig.p.econ.discountSwitch, 0);
  EXPECT_EQ(CountOf(screen, "A PERIODIC ACTIVITY NEEDS AN ANALYSIS OF AT LEAST 2 YEARS."), 1);
  EXPECT_EQ(CountOf(screen, "AN ANNUAL ACTIVITY NEEDS AN END YEAR AFTER THE BASE YEAR 2000."), 1);
  ASSERT_EQ(rig.p.econ.N, 1);
  EXPECT_EQ(rig.p.econ.diary[0].occurrences, 1);

  // A full diary offers no 31st entry and refuses 31 as out of range.
  EconRig full("\nI\n31\n0\nZ\n");
  // Marks the stand as already visited. A first visit would clear the costs entered below and the
  // diary would no longer be full.
  full.p.marks.econNotEntered = false;
  while (full.p.econ.N < kActivities) InsertActivity(full.p.econ, true);
  EconomicsMenu(full.p);
  const std::string offer =
      "\nTHE DIARY HOLDS 30 ACTIVITIES, AS MANY AS VANDO KEEPS.\n"
      " Type the number of the activity to be edited and press <ENTER> or\n"
      " Type  0 and press <ENTER> to return to the Economics Menu: ";
  // The offer appears twice: 31 is refused with the range, then 0 is accepted at the repeated
  // prompt.
  EXPECT_EQ(CountOf(full.out.str(), offer + "31\n\nVANDO ACCEPTS A NUMBER BETWEEN 0 AND 30\n"), 1)
      << full.out.str();
  EXPECT_EQ(CountOf(full.out.str(), offer + "0\n"), 1);
  EXPECT_EQ(CountOf(full.out.str(), "Type 31"), 0);
  EXPECT_EQ(full.p.econ.N, kActivities);
}

// The tables at their capacities: a periodic activity of 119 occurrences
// over the 120-year axis (120 refused), and ten species prices, an
// eleventh species refused.
TEST(EconomicsMenu, PeriodicActivityAndSpeciesPricesAtCapacity) {
  // 120 is refused and 119 taken, after which the loop supplies 119 pairs of year and amount.
  std::string keys = "\nI\n1\n1\nTHINNINGS\n0\n3\n120\n119\n";
  for (int j = 0; j < kOccurrences; ++j)
    keys += std::to_string(2000 + kOccurrences - 1 - j) + "\n" + std::to_string(j + 1) + "\n";
  keys += "0\nZ\n";
  EconRig rig(keys);
  // Gives an analysis of the full 120 years, long enough for 119 occurrences to be accepted.
  rig.p.opt.C = 30;  // a projection past the year axis
  EconomicsMenu(rig.p);
  const std::string screen = rig.out.str();
  EXPECT_EQ(CountOf(screen, " Enter the number of times the activity occurs (2 to 119): "), 2);
  EXPECT_EQ(CountOf(screen, " VANDO ACCEPTS A NUMBER BETWEEN 2 AND 119"), 1);
  ASSERT_EQ(rig.p.econ.N, 1);
  const Activity& a = rig.p.econ.diary[0];
  ASSERT_EQ(a.occurrences, kOccurrences);
  // The years were typed downward from 2118 with amounts 1, 2 and so on, so 2118 holds 1 and 2000
  // holds 119. Each amount must still belong to its year after the list has been turned round.
  for (int j = 0; j < kOccurrences; ++j) {  // sorted into ascending years
    EXPECT_EQ(a.occYear[j], 2000 + j);
    EXPECT_FLOAT_EQ(a.baseAmount[j], static_cast<float>(kOccurrences - j));
  }
  EXPECT_FALSE(rig.p.econ.repeatedYear);

  EconRig prices("\nD\n110\n\nZ\n");
  EconSettings& e = prices.p.econ;
  // Ten codes from 500 to 509 fill the table, so the 110 typed in the script would be an eleventh
  // species.
  for (int i = 0; i < kSpeciesPrices; ++i) e.price[i].keld = 500 + i;
  e.priceCount = kSpeciesPrices;
  prices.p.marks.econNotEntered = false;
  EconomicsMenu(prices.p);
  EXPECT_EQ(CountOf(prices.out.str(), "YOU CANNOT SET MORE THAN 10 PRICES."), 1);
  EXPECT_EQ(CountOf(prices.out.str(), "PINE         WILL RETAIN THE DEFAULT PRICES."), 1);
  // The refused species must not change the count.
  EXPECT_EQ(e.priceCount, kSpeciesPrices);
}

}  // namespace
}  // namespace vando
