// The economics menu and the activity diary editor.
#include <algorithm>
#include <cmath>

#include "econ/econ.h"
#include "stand/species_file.h"
#include "text/format.h"

namespace vando {
namespace {

// Line helpers: the text of a line, after its carriage-control code.
void Out(Console& c, std::string_view text) { c.Say(" " + std::string(text)); }
// In carriage-control terms "0" is double spacing, so this text stands a line clear of what came
// before, while a leading space gives the next line and "1" starts a new page.
void Gap(Console& c, std::string_view text) { c.Say("0" + std::string(text)); }
void AskOut(Console& c, std::string_view text) { c.Ask(" " + std::string(text)); }
void AskGap(Console& c, std::string_view text) { c.Ask("0" + std::string(text)); }

// The rate limit matches the menu columns: F(rate, 6, 2) has six places, and 999.99 fills them
// exactly.
constexpr float kMaxRate = 999.99f;
constexpr float kMaxAmount = 99999.99f;

// Every real of the menu passes through one entry field, which option E
// takes as its preset.
void ReadEconReal(Program& p, float& v) {
  // Callers set v before the call, often to a value their own range check refuses (-1, or -101
  // where negatives count), so an answer that leaves v untouched is asked again and not taken as
  // data.
  ReadReal(p.con, v);
  // The field is filled before the caller checks the range, so a refused number ends up in it as
  // well.
  p.econ.entryField = v;
}

void EconomicsBanner(Program& p, Dev d) {
  Console& con = p.con;
  con.Line(d, "1" + Rule(':'));
  con.Line(d, " " + Framed(""));
  con.Line(d, " " + Framed(X(20) + "E C O N O M I C S    F O R" + I(p.st.year, 8)));
  con.Line(d, " " + Framed(""));
  con.Line(d, " " + Rule(':'));
  con.Line(d, "");
  con.Line(d, "");
}


// Both ends are included: 0 is a valid price, and a negative preset such as -1 fails.
bool ValidRate(float v) { return v >= 0 && v <= kMaxRate; }

// Asks until the price is in range; only then does stumpage[k] change. The index k runs 0
// sawtimber, 1 poletimber, 2 residue, the same order as rate[] in a species row. Species rows
// already made hold their own copies and do not follow a new default.
void DefaultRate(Program& p, int k) {
  static const char* const kWarn[3] = {"sawtimber", "poletimer", "residue"};
  static const char* const kWood[3] = {"sawtimber", "poletimber", "residue"};
  Console& con = p.con;
  for (;;) {
    // This stands inside the loop, so the notice comes again with each repeated question.
    if (p.st.year > p.hdr.year) {
      con.Say("");
      Gap(con, std::string("Changing ") + kWarn[k] + " price will not affect previous harvest values");
    }
    AskGap(con, std::string("Enter new default price for ") + kWood[k] + ":  $ ");
    float v = -1;
    ReadEconReal(p, v);
    if (ValidRate(v)) {
      p.econ.stumpage[k] = v;
      return;
    }
    Out(con, "VANDO ACCEPTS A STUMPAGE RATE FROM 0 TO 999.99");
  }
}

// Edits the table row in place: each accepted rate counts at once, and Z only leaves, without
// undoing anything. The inner loop repeats one question until the rate is valid; the outer one
// redraws the page with the new value.
void SpeciesPage(Program& p, SpeciesPrice& row, const std::string& name) {
  static const char* const kWood[3] = {"sawtimber", "poletimber", "residue"};
  Console& con = p.con;
  for (;;) {
    con.ClearScreen();
    con.Say("1 CURRENT STUMPAGE RATES FOR " + name);
    con.Say("");
    Out(con, "OPTION  VALUE  DESCRIPTION");
    Out(con, "   A   $" + F(row.rate[0], 6, 2) + " Per 1000 board feet of sawtimber.");
    Out(con, "   B   $" + F(row.rate[1], 6, 2) + " Per cord of poletimber.");
    Out(con, "   C   $" + F(row.rate[2], 6, 2) + " Per 100 cuft of residue.");
    con.Say("");
    AskOut(con, "Enter option letter or enter Z to return to the Economics Menu: ");
    char letter = AskLetter(con, "ABCZ");
    if (letter == 'Z') return;
    // Letters A, B and C become 0, 1 and 2, the index into both kWood and row.rate; Z has already
    // returned.
    int k = letter - 'A';
    for (;;) {
      AskGap(con, std::string("Type new ") + kWood[k] + " stumpage rate and press <ENTER>:  ");
      float v = -1;
      ReadEconReal(p, v);
      if (ValidRate(v)) {
        row.rate[k] = v;
        break;
      }
      Out(con, "VANDO ACCEPTS A STUMPAGE RATE FROM 0 TO 999.99");
    }
  }
}

// Handles one species per visit: find the code, find or open its row in the price table, edit it
// and go back to the menu. Only an unknown code leads to another question.
void SpeciesRates(Program& p) {
  Console& con = p.con;
  EconSettings& e = p.econ;
  con.ClearScreen();
  if (p.st.year > p.hdr.year) {
    con.Say("");
    Gap(con, "Changing stumpage prices will not affect previous harvest values");
  }
  for (;;) {
    con.Say("");
    Gap(con, "Type 0 and press <ENTER> to return to the Economics Menu, or");
    AskOut(con, "Type KELD species code and press <ENTER>:  ");
    // The preset differs from 0, so an answer that leaves it unchanged is looked up as a code and
    // not mistaken for the wish to return.
    int code = -9999;
    ReadInt(con, code);
    if (code == 0) return;
    // FindSpecies counts from 1, so the subtraction gives the array index, and a result of 0 turns
    // into -1, the unknown species.
    const int s = FindSpecies(p.sp, code) - 1;
    if (s < 0) {
      con.Ask("1VANDO DOES NOT RECOGNIZE THIS SPECIES CODE.  TRY AGAIN.");
      continue;
    }
    const std::string name = A(p.sp.name[s], 12);
    int row = -1;
    for (int i = 0; i < e.priceCount; ++i)
      if (e.price[i].keld == code) {
        row = i;
        break;
      }
    // The limit is tested only when a new row would be needed; with the table full, species that
    // already have a row can still be changed.
    if (row < 0 && e.priceCount >= kSpeciesPrices) {
      Out(con, "YOU CANNOT SET MORE THAN" + I(kSpeciesPrices, 3) + " PRICES.  ");
      Out(con, name + " WILL RETAIN THE DEFAULT PRICES.");
      con.Say("");
      con.Say("");
      Pause(con, " Press <ENTER> to return to the Economics Menu: ");
      return;
    }
    if (row < 0) {
      // The old count is the index of the first free row: with 2 rows in use, the new one is
      // price[2] and the count becomes 3.
      row = e.priceCount++;
      e.price[row].keld = code;
      // The row starts as a copy of the three defaults as they stand now. It stays in the table,
      // and uses up one place, even if the user leaves the next page without a change.
      e.price[row].rate = e.stumpage;
    }
    SpeciesPage(p, e.price[row], name);
    return;
  }
}

// Reads straight into the shared entry field, so the last real typed elsewhere in the menu is the
// preset here. priceInflation itself changes only when the value lies within 0 to 100.
void StumpageInflation(Program& p) {
  Console& con = p.con;
  EconSettings& e = p.econ;
  for (;;) {
    AskGap(con, "Enter new default inflation rate for stumpage prices (0 to 100 percent): ");
    ReadReal(con, e.entryField);
    if (e.entryField >= 0 && e.entryField <= 100) {
      e.priceInflation = e.entryField;
      return;
    }
    Out(con, "VANDO ACCEPTS A PERCENT FROM 0 TO 100");
    Pause(con, " Press <ENTER> to continue:");
  }
}

// A 0-or-1 switch read into `field`; with a preset, the field takes it
// before every answer.
void ReadSwitch(Program& p, std::string_view ccQuestion, int& field, const int* preset) {
  Console& con = p.con;
  for (;;) {
    con.Ask(ccQuestion);
    // Without a preset the field keeps what it held, so option F starts from the present setting.
    // A refused answer stays in the field until the next one, but the function returns only with 0
    // or 1 in it.
    if (preset) field = *preset;
    ReadInt(con, field);
    if (field == 0 || field == 1) return;
    Out(con, "VANDO ACCEPTS A 0 OR A 1");
    Pause(con, " Press <ENTER> to continue:");
  }
}

// Two checks come before any change: the year must lie between 1800 and the current projection
// year, and the diary must allow the move. Either refusal leads back to the question with the base
// year as it was.
void BaseYear(Program& p) {
  Console& con = p.con;
  EconSettings& e = p.econ;
  for (;;) {
    AskGap(con, "Type base year for economic analysis:  ");
    ReadInt(con, e.lastBaseTyped);
    const int y = e.lastBaseTyped;
    if (y < 1800 || y > p.st.year) {
      Out(con, "VANDO ACCEPTS A BASE YEAR FROM 1800 TO " + I(p.st.year, 4));
      continue;
    }
    // The conflict comes back as the text to show; an empty string means that the year can be
    // used.
    std::string conflict = RebaseConflict(e, y);
    if (!conflict.empty()) {
      Out(con, conflict);
      continue;
    }
    Rebase(p, y);
    return;
  }
}

// Sets four values that belong together: nominal, discountRate, generalInflation and realRate.
// Each branch fills all four, so nothing of an earlier choice of the other type remains when the
// diary amounts are recomputed.
void Rates(Program& p) {
  Console& con = p.con;
  EconSettings& e = p.econ;
  con.ClearScreen();
  con.Say("");
  Out(con, " Type of rate that will be used for discounting all cash flows: ");
  con.Say("");
  Out(con, "    1. Real (all input values in real terms, net of inflation)");
  Out(con, "    2. Nominal (combined real discount rate and general inflation rate) ");
  con.Say("");
  int type;
  for (;;) {
    AskOut(con, " Enter the type of rate to use: ");
    type = 0;
    ReadInt(con, type);
    if (type == 1 || type == 2) break;
    Out(con, "VANDO ACCEPTS A 1 OR A 2 ");
    Pause(con, " Press <ENTER> to continue:");
  }
  if (type == 2) {
    for (;;) {
      AskGap(con, " Enter the nominal discount rate (.01 to 100 percent): ");
      float v = -1;
      ReadEconReal(p, v);
      if (v >= 0.01f && v <= 100) {
        e.discountRate = v;
        break;
      }
      Out(con, "VANDO ACCEPTS A VALUE BETWEEN .01 AND 100");
    }
    // Inflation is asked after the nominal rate because that rate is its upper limit. The real
    // rate can therefore fall to 0, when both are equal, but not below.
    for (;;) {
      AskGap(con, " Enter the general inflation rate (.01 to " + F(e.discountRate, 5, 2) +
                      " percent): ");
      float v = -1;
      ReadEconReal(p, v);
      if (v > 0 && v <= e.discountRate) {
        e.generalInflation = v;
        break;
      }
      Out(con, "VANDO ACCEPTS A VALUE BETWEEN .01 AND " + F(e.discountRate, 5, 2));
      Pause(con, " Press <ENTER> to continue:");
    }
    e.nominal = true;
    // The real rate is a quotient, not a difference: 10 % nominal with 5 % inflation gives 1.10 /
    // 1.05 - 1, or 4.76 %, and not 5 %.
    e.realRate = RealRate(e.discountRate, e.generalInflation);
    Gap(con, " Assumed real rate: " + F(e.realRate, 5, 2));
  } else {
    for (;;) {
      AskGap(con, " Enter the real discount rate (.01 to 100 percent): ");
      float v = -1;
      ReadEconReal(p, v);
      if (v >= 0.01f && v <= 100) {
        // With real rates the two fields are one and the same, so code that reads either gets the
        // rate just typed.
        e.discountRate = e.realRate = v;
        break;
      }
      Out(con, "VANDO ACCEPTS A NUMBER BETWEEN .01 AND 100");
    }
    e.nominal = false;
    e.generalInflation = 0;
  }
  // The inflated amounts in the diary were worked out with the former rates; without this call
  // they would no longer match the new ones.
  RecomputeInflated(e);
  Pause(con, " Press <ENTER> to return to the Economics Menu: ");
}

// The preset of -1 makes the user type a 0 or a 1, unlike option F, which starts from the current
// setting. The answer goes through a local, so e.discountSwitch never holds a refused number.
void DiscountSwitch(Program& p) {
  Console& con = p.con;
  EconSettings& e = p.econ;
  const int unset = -1;
  int v;
  ReadSwitch(p, "0Enter new default option for discounting cash flows: ", v, &unset);
  e.discountSwitch = v;
  // The new switch has to be stored first, since the test below needs the length that results from
  // it. If that is a single year, the switch goes back to 0 and the length is computed again, or
  // it would stay at 1.
  ComputeLength(p);
  if (e.discountSwitch == 1 && e.length == 1) {
    Out(con, "THE LENGTH OF ANALYSIS MUST BE GREATER THAN 1 YEAR");
    Pause(con, " Press <ENTER> to return to the Economics Menu: ");
    e.discountSwitch = 0;
    ComputeLength(p);
  }
}

// --- The diary editor -----------------------------------------------------

int AskNumber(Program& p, std::string_view ccQuestion, int preset, int low, int high,
              const std::string& ccRefusal) {
  // Returns only a number from low to high, so callers can use it as an index or year without
  // another check. They pass a preset below low to force a real answer. Question and refusal bring
  // their own carriage-control codes, unlike those of AskAmount.
  Console& con = p.con;
  for (;;) {
    con.Ask(ccQuestion);
    int v = preset;
    ReadInt(con, v);
    if (v >= low && v <= high) return v;
    con.Say(ccRefusal);
  }
}

// The preset 0 is itself a valid amount, so here an answer that leaves it unchanged is accepted as
// $0.00.
float AskAmount(Program& p, std::string_view question, float high, std::string_view refusal) {
  for (;;) {
    AskGap(p.con, question);
    float v = 0;
    ReadEconReal(p, v);
    if (v >= 0 && v <= high) return v;
    Out(p.con, refusal);
  }
}

// Occurrence count of the activity: 0 annual, 1 single, 2.. periodic.
int OccurrenceType(Program& p) {
  Console& con = p.con;
  const EconSettings& e = p.econ;
  const int lastYear = LastEntryYear(p);
  // Each occurrence needs a year of its own, so there can be no more of them than years in the
  // analysis, nor more than kOccurrences.
  const int maxCount = std::min(e.length, kOccurrences);
  for (;;) {
    con.Say("");
    Out(con, " Type Of Occurrence ");
    Out(con, "    1. Single ");
    Out(con, "    2. Annual ");
    Out(con, "    3. Periodic ");
    AskOut(con, " Enter type of occurrence: ");
    int t = -1;
    ReadInt(con, t);
    if (t == 1) return 1;
    if (t == 2) {
      // The first year of an annual activity is later asked between the base year and lastYear -
      // 1. If lastYear were the base year, that range would be empty and AskNumber would never
      // return.
      if (lastYear > e.baseYear) return 0;
      Out(con, "AN ANNUAL ACTIVITY NEEDS AN END YEAR AFTER THE BASE YEAR " + I(e.baseYear, 4) + ".");
      continue;
    }
    if (t == 3) {
      // The count is asked from 2 to maxCount; with a maximum of 1 no answer could satisfy the
      // question, so the type is refused here.
      if (maxCount < 2) {
        Out(con, "A PERIODIC ACTIVITY NEEDS AN ANALYSIS OF AT LEAST 2 YEARS.");
        continue;
      }
      // Two columns hold the count up to 99; the axis allows 119.
      const std::string most = I(maxCount, maxCount > 99 ? 3 : 2);
      return AskNumber(p, "0 Enter the number of times the activity occurs (2 to " + most + "): ", -1,
                       2, maxCount, "0 VANDO ACCEPTS A NUMBER BETWEEN 2 AND " + most);
    }
    Out(con, "VANDO ACCEPTS A 1, 2 OR 3 ");
  }
}

// Writes the amounts in base-year dollars and inflated, side by side, both indexed by years since
// the base year. It relies on a.occurrences and a.addRate being set, and touches only the years
// the user names, so the activity must come in cleared.
void EnterOccurrences(Program& p, Activity& a) {
  Console& con = p.con;
  EconSettings& e = p.econ;
  const int lastYear = LastEntryYear(p);
  // This is the growth factor for one year; each amount below is multiplied by it once for every
  // year after the base year.
  const float f = InflationFactor(e, a.addRate);
  const std::string first = I(e.baseYear, 4), last = I(lastYear, 4);
  if (a.occurrences == 0) {
    a.firstYear = AskNumber(p, "0 Enter the year the activity first occurs (>= " + first + " and < " + last + "): ",
                            0, e.baseYear, lastYear - 1,
                            " VANDO ACCEPTS A YEAR BETWEEN " + first + " AND " + I(lastYear - 1, 4));
    a.lastYear = AskNumber(p, "  Enter the year the activity last occurs (> " + I(a.firstYear, 4) + " and <= " + last + "): ",
                           0, a.firstYear, lastYear,
                           " VANDO ACCEPTS A YEAR BETWEEN " + I(a.firstYear, 4) + " AND " + last);
    float amount;
    for (;;) {
      AskOut(con, " Enter cash flow in base year dollars ( >= 0 ): ");
      amount = 0;
      ReadEconReal(p, amount);
      if (amount >= 0) break;
      Out(con, "VANDO ACCEPTS A VALUE GREATER THAN ZERO");
    }
    // y counts years from 1 at the base year: with base 2000, the years 2003 to 2005 give y = 4 to
    // 6 and fill elements 3 to 5.
    for (int y = a.firstYear - e.baseYear + 1; y <= a.lastYear - e.baseYear + 1; ++y) {
      a.baseAmount[y - 1] = amount;
      // The exponent is the number of years passed, so the base year itself stays uninflated. With
      // f = 1.05, an amount of 100 at y = 3 becomes 100 * 1.05^2 = 110.25.
      a.inflAmount[y - 1] = amount * std::pow(f, static_cast<float>(y - 1));
    }
    return;
  }
  if (a.occurrences > 1) Out(con, " Multiple occurrences in the same year are NOT allowed");
  // A repeated year is not turned away in this loop: its second amount replaces the first, while
  // both entries stand in occYear. DiaryEditor holds the user back as long as e.repeatedYear is
  // set.
  for (int j = 0; j < a.occurrences; ++j) {
    const int year = AskNumber(p, "0 Enter year of occurrence (>= " + first + " and <= " + last + "): ", 0,
                               e.baseYear, lastYear,
                               " VANDO ACCEPTS A NUMBER BETWEEN " + first + " AND " + last);
    const int y = year - e.baseYear + 1;
    a.occYear[j] = year;
    // The stored index counts from 1, one more than the element used in the amount arrays: 2004
    // with base 2000 is stored as 5, its amount in element 4.
    a.occIndex[j] = y;
    const float amount = AskAmount(p, " Enter cash flow in base year dollars ( >= 0 ) : ", kMaxAmount,
                                   "VANDO ACCEPTS VALUES >= 0 AND <= 99999.99");
    a.baseAmount[y - 1] = amount;
    a.inflAmount[y - 1] = amount * std::pow(f, static_cast<float>(y - 1));
  }
  // Years may be typed in any order, so sorting waits until all are in. Annual activities have
  // returned above, as they keep no list of occurrences.
  SortOccurrences(e, a);
}

// Fills the activity of entry k (1-based) from the user's answers.
void EditActivity(Program& p, int k) {
  Console& con = p.con;
  EconSettings& e = p.econ;
  Activity& a = e.diary[k - 1];
  // The total is taken anew from the cost and revenue counts, so it agrees with them whatever was
  // done to the diary before.
  e.N = e.NC + e.NR;
  AskGap(con, " Enter descriptive name up to 12 characters in length: ");
  a.name = A(con.ReadLine(), 15);
  con.Say("");
  Out(con, " Enter the additional interest rate (0-100%) above or below the ");
  Out(con, " general inflation rate.  Enter 0 for no difference, ");
  for (;;) {
    AskOut(con, " use a <-> sign for negative values: ");
    // -100 is a valid answer here, so the preset has to lie below it; the usual -1 would pass as a
    // rate.
    float v = -101;
    ReadEconReal(p, v);
    if (v >= -100 && v <= 100) {
      a.addRate = v;
      break;
    }
    Out(con, "VANDO ACCEPTS A PERCENT BETWEEN 0 AND 100");
  }
  // The order matters: EnterOccurrences chooses its questions by a.occurrences and inflates with
  // a.addRate, so both must be known before it runs.
  a.occurrences = OccurrenceType(p);
  EnterOccurrences(p, a);
}

// Shows the list, takes a number and edits that entry, round after round, until the user types 0.
// Entry numbers count from 1, and the number after the last one means a new activity.
void DiaryEditor(Program& p) {
  Console& con = p.con;
  EconSettings& e = p.econ;
  bool clear = true;
  for (;;) {
    if (clear) con.ClearScreen();
    clear = true;
    DiaryListing(p, Dev::Screen);
    // A full diary offers only what can be done: editing or leaving.
    const bool full = e.N >= kActivities;
    // With 4 activities the answers 0 to 5 are valid, 5 adding one. In a full diary the upper end
    // is e.N itself, so the branch that inserts cannot be reached.
    const int last = full ? e.N : e.N + 1;
    if (full) {
      Gap(con, "THE DIARY HOLDS" + I(kActivities, 3) + " ACTIVITIES, AS MANY AS VANDO KEEPS.");
      Out(con, " Type the number of the activity to be edited and press <ENTER> or");
    } else {
      if (e.N >= 1) Gap(con, " Type the number of the activity to be edited and press <ENTER> or");
      Out(con, " Type " + I(e.N + 1, 2) + " and press <ENTER> to add a new activity, or");
    }
    AskOut(con, " Type  0 and press <ENTER> to return to the Economics Menu: ");
    int k = -1;
    ReadInt(con, k);
    if (k == 0) {
      if (!e.repeatedYear) {
        // The printer gets its copy once, on leaving, so it shows the finished diary and none of
        // the steps between.
        if (p.opt.G == 1) DiaryListing(p, Dev::Printer);
        return;
      }
      Gap(con, "You MUST edit the periodic activity with more than one");
      Out(con, "occurrence in the same year before returning to the economics menu");
      con.Say("");
      Pause(con, " Press <ENTER> to continue:");
      continue;
    }
    if (k < 0 || k > last) {
      Gap(con, "VANDO ACCEPTS A NUMBER BETWEEN 0 AND " + I(last, 2));
      // The screen is left as it is for one round, or the refusal just written would be wiped
      // before it could be read.
      clear = false;
      continue;
    }
    e.repeatedYear = false;
    con.ClearScreen();
    if (k == e.N + 1) {
      con.Say("");
      Out(con, " Type of Activity ");
      Out(con, "    1. Cost ");
      Out(con, "    2. Revenue ");
      int type;
      for (;;) {
        AskOut(con, " Enter type of activity, or enter 0 to return to the Economics Menu: ");
        type = -1;
        ReadInt(con, type);
        if (type >= 0 && type <= 2) break;
        Out(con, "VANDO ACCEPTS A 0, 1 OR 2 ");
      }
      if (type == 0) return;
      // The diary keeps costs before revenues, so a new cost does not stay at the number typed.
      // With 2 costs and 3 revenues the user types 6, but the cost must land among the first
      // three; editing has to go on with the returned number.
      k = InsertActivity(e, type == 1);
    } else {
      con.Say("");
      Out(con, " \"Type of Activity\" cannot be changed.  If you need to change a cost to a");
      Out(con, " revenue or a revenue to a cost, change the cash flow for this entry to");
      Out(con, " $0.00 and then add a new entry.");
      con.Say("");
      // The edit writes only the years it is given. Without clearing, an annual activity for 2001
      // to 2010 changed to a single one in 2005 would keep its nine other amounts.
      ClearActivity(e.diary[k - 1]);
    }
    EditActivity(p, k);
  }
}

void EmptyDiary(Program& p) {
  Console& con = p.con;
  con.ClearScreen();
  con.Say("");
  Out(con, "  Since the economic activity diary is empty, the economic evaluation");
  Out(con, "  will not be shown.");
  con.Say("");
  Pause(con, " Press <ENTER> to return to the Economics Menu: ");
}

// Loads the defaults before anything is shown, then takes one of two ways: the first visit sets up
// the economics and shows the stumpage rates, later ones show just the banner.
void OpenVisit(Program& p) {
  Console& con = p.con;
  LoadEconDefaults(p);
  if (p.marks.econNotEntered) {
    // The mark is taken back at once, so FirstVisit does not run again and overwrite what the user
    // has set since.
    p.marks.econNotEntered = false;
    FirstVisit(p);
    StumpageRatePage(p, Dev::Screen);
    if (p.opt.G == 1) StumpageRatePage(p, Dev::Printer);
    Out(con, "At this point you can set stumpage rates and specify ");
    Out(con, "management cost and revenue activities for this stand");
    con.Say("");
    Pause(con, " Press <ENTER> for Economics Menu:");
    return;
  }
  con.ClearScreen();
  EconomicsBanner(p, Dev::Screen);
  if (p.opt.G == 1) EconomicsBanner(p, Dev::Printer);
  Pause(con, " Press <ENTER> for menu:");
  // The projection year may have moved since the last visit, and with it the length of the
  // analysis.
  ComputeLength(p);
}

// One line (or lines) of the menu for an option, with its current value.
using MenuText = void (*)(Program& p);
using MenuAction = void (*)(Program& p);

// Ties the letter of an option to the function that prints its line and the one that carries it
// out, so display and choice work from one table.
struct EconOption {
  char letter;
  MenuText text;
  MenuAction action;
};

void TextA(Program& p) {
  Out(p.con, "  A   $" + F(p.econ.stumpage[0], 6, 2) +
                 "  Stumpage rate per 1000 board feet of sawtimber (default value).");
}
void TextB(Program& p) {
  Out(p.con, "  B   $" + F(p.econ.stumpage[1], 6, 2) +
                 "  Stumpage rate per cord of poletimber (default value).");
}
void TextC(Program& p) {
  Out(p.con, "  C   $" + F(p.econ.stumpage[2], 6, 2) +
                 "  Stumpage rate per 100 Cuft of residue (default value).");
}
void TextD(Program& p) {
  const EconSettings& e = p.econ;
  // The two numbers add up to kSpeciesPrices: each new species row moves one from available to
  // set.
  Out(p.con, "  D            Change stumpage rates for a species (" + I(e.priceCount, 2) + " set, " +
                 I(kSpeciesPrices - e.priceCount, 2) + " available).");
}
void TextE(Program& p) {
  Out(p.con, "  E   " + F(p.econ.priceInflation, 7, 2) +
                 "  Annual stumpage price inflation rate (in percent).");
}
void TextF(Program& p) {
  Out(p.con, "  F         " + I(p.econ.cashFlowSwitch, 1) + "  Set option to display cash flow table ");
  Out(p.con, "               0 = Do not display table");
  Out(p.con, "               1 = Display table");
}
void TextG(Program& p) {
  Out(p.con, "  G    " + I(p.econ.baseYear, 6) +
                 "  Base year for economic analysis (less than or equal to " + I(p.hdr.year, 4) + ").");
}
void TextH(Program& p) {
  const EconSettings& e = p.econ;
  if (e.nominal) {
    Out(p.con, "  H    " + F(e.discountRate, 6, 2) + "  Nominal discount rate (in percent).");
    Out(p.con, "       " + F(e.generalInflation, 6, 2) + "  General inflation rate (in percent).");
  } else {
    Out(p.con, "  H    " + F(e.discountRate, 6, 2) + "  Real discount rate (in percent).");
  }
}
void TextI(Program& p) {
  Out(p.con, "  I            See, add or edit the diary of cost and revenue");
  Out(p.con, "               activities (per acre).");
}
void TextJ(Program& p) {
  const EconSettings& e = p.econ;
  Out(p.con, "  J         " + I(e.discountSwitch, 1) + "  Set option to discount the cash flows.");
  Out(p.con, "               0 = Discount all cash flows through " + I(e.endYear, 4) + ".");
  Out(p.con, "               1 = Do not consider cash flows beyond the");
  Out(p.con, "                   current projection year (" + I(p.st.year, 4) + ").");
}
void TextK(Program& p) { Out(p.con, "  K            Show economic evaluation on screen."); }
void TextL(Program& p) { Out(p.con, "  L            Show economic evaluation on screen & printer."); }

// RunAnalysis is reached only with at least one activity in the diary; printing is false for
// option K and true for L.
void Evaluation(Program& p, bool printing) {
  if (p.econ.N == 0)
    EmptyDiary(p);
  else
    RunAnalysis(p, printing);
}

// The order here is the order on the screen. The lambdas capture nothing, which lets them convert
// to plain function pointers, and fix the argument where one function serves several options.
const EconOption kEconMenu[] = {
    {'A', TextA, [](Program& p) { DefaultRate(p, 0); }},
    {'B', TextB, [](Program& p) { DefaultRate(p, 1); }},
    {'C', TextC, [](Program& p) { DefaultRate(p, 2); }},
    {'D', TextD, SpeciesRates},
    {'E', TextE, StumpageInflation},
    {'F', TextF,
     [](Program& p) {
       // No preset is passed, so the present setting of the switch is the starting value of the
       // answer.
       ReadSwitch(p, " Type new cash flow table option: ", p.econ.cashFlowSwitch, nullptr);
     }},
    {'G', TextG, BaseYear},
    {'H', TextH, Rates},
    {'I', TextI, DiaryEditor},
    {'J', TextJ, DiscountSwitch},
    {'K', TextK, [](Program& p) { Evaluation(p, false); }},
    {'L', TextL, [](Program& p) { Evaluation(p, true); }},
};

// Each line is built afresh from p.econ, so the menu shows the effect of the last option as soon
// as it returns.
void ShowMenu(Program& p) {
  Console& con = p.con;
  con.ClearScreen();
  con.Say("1" + Rule('*'));
  Out(con, "ECONOMICS MENU:");
  con.Say("");
  Out(con, "OPTION  VALUE  DESCRIPTION");
  for (const EconOption& o : kEconMenu) o.text(p);
  con.Say("");
  AskOut(con, "Type option letter or type  Z  to continue:  ");
}

}  // namespace

// Options change p.econ directly; the defaults are saved once, after Z. A new option needs its
// letter in the string given to AskLetter as well as an entry in kEconMenu.
void EconomicsMenu(Program& p) {
  OpenVisit(p);
  bool stumpageChanged = false;
  for (;;) {
    ShowMenu(p);
    const char letter = AskLetter(p.con, "ABCDEFGHIJKLZ");
    if (letter == 'Z') break;
    // Choosing one of A to D is enough, even if the price ends up the same. Option E changes the
    // inflation of prices, not the rates, and does not bring up the rate page on leaving.
    if (letter >= 'A' && letter <= 'D') stumpageChanged = true;
    for (const EconOption& o : kEconMenu)
      if (o.letter == letter) o.action(p);
  }
  if (stumpageChanged) {
    StumpageRatePage(p, Dev::Screen);
    if (p.opt.G == 1) StumpageRatePage(p, Dev::Printer);
  }
  SaveEconDefaults(p);
}

}  // namespace vando
