// The stumpage-rate page and the diary listing.
#include "econ/econ.h"
#include "text/format.h"

namespace vando {

void Both(Program& p, bool printing, std::string_view line) {
  p.con.Line(Dev::Screen, line);
  if (printing) p.con.Line(Dev::Printer, line);
}

void Out(Program& p, bool printing, std::string_view text) {
  Both(p, printing, " " + std::string(text));
}

// Prints the rates set for single species, or a notice when there are none, and then the defaults.
// The first character of each line is carriage control, which is why out puts a blank before its
// text.
void StumpageRatePage(Program& p, Dev d) {
  Console& con = p.con;
  const EconSettings& e = p.econ;
  auto out = [&](std::string_view text) { con.Line(d, " " + std::string(text)); };
  if (d == Dev::Screen) con.ClearScreen();
  // A 1 in the carriage control column starts a new page on a line printer.
  con.Line(d, "1");
  out(Rule(':'));
  const std::string frame = " ::" + X(74) + "::";
  out(frame);
  out(" ::" + A(X(23) + "S T U M P A G E    R A T E S", 74) + "::");
  out(frame);
  out(Rule(':'));
  con.Line(d, "");
  con.Line(d, "");
  if (e.priceCount == 0) {
    out("User Has Not Yet Supplied Stumpage Rates.");
  } else {
    out("USER-DEFINED STUMPAGE RATES:");
    con.Line(d, "");
    out("KELD   SAWTIMBER     POLETIMBER    RESIDUE");
    out("CODE   $/1000 BDFT   $/CORD        $/100 CUFT");
    out("----   -----------   -----------   -----------");
    for (int i = 0; i < e.priceCount; ++i) {
      const SpeciesPrice& r = e.price[i];
      // The code takes 4 columns and "  $" three more, so each 11-wide rate lies exactly under its
      // dashes. The row of defaults puts 4 blanks in place of the code to keep the same columns.
      out(I(r.keld, 4) + "  $" + F(r.rate[0], 11, 2) + "  $" + F(r.rate[1], 11, 2) + "  $" +
          F(r.rate[2], 11, 2));
    }
  }
  con.Line(d, "");
  con.Line(d, "");
  out("DEFAULT STUMPAGE RATES:");
  con.Line(d, "");
  out("       SAWTIMBER     POLETIMBER    RESIDUE");
  out("       $/1000 BDFT   $/CORD        $/100 CUFT");
  out("       -----------   -----------   -----------");
  out(X(4) + "  $" + F(e.stumpage[0], 11, 2) + "  $" + F(e.stumpage[1], 11, 2) + "  $" +
      F(e.stumpage[2], 11, 2));
  con.Line(d, "");
  con.Line(d, "");
}

namespace {

// The lead must be 24 characters wide. Year and gap then end at column 33 and the cost begins at
// 34, as it does on the rows of annual runs.
std::string DiaryRow(std::string_view lead, int year, float cost, float revenue, float rate) {
  return std::string(lead) + I(year, 4) + "     " + F(cost, 10, 2) + F(revenue, 10, 2) + "     " +
         F(rate, 7, 2);
}

}  // namespace

// Lists costs first and then revenues, in diary order, numbered from 1 as in the diary editor.
// Amounts come from baseAmount, so inflation shows only as each activity's additional rate in the
// last column.
void DiaryListing(Program& p, Dev d) {
  Console& con = p.con;
  const EconSettings& e = p.econ;
  auto out = [&](std::string_view text) { con.Line(d, " " + std::string(text)); };
  if (e.N == 0) {
    out("THERE ARE NO COST OR REVENUE ACTIVITIES SPECIFIED YET.");
    return;
  }
  // Only the printed copy names the stand and its age.
  if (d == Dev::Printer) {
    for (int k = 0; k < 3; ++k) con.Line(d, "");
    out(X(7) + "ANALYSIS FOR STAND: " + A(p.hdr.stand, 8));
    out(X(7) + "STAND AGE IN " + I(p.st.year, 4) + " IS " + I(p.st.age, 3) + " YEARS");
  }
  for (int k = 0; k < 3; ++k) con.Line(d, "");
  out(X(27) + "ECONOMIC ANALYSIS INPUTS");
  con.Line(d, "");
  // Label and figure together take 49 columns in every line of this block: 44 + 5 here, 42 + 7 for
  // the price rate and 45 + 4 for the years. Change a label width only together with its figure
  // width.
  auto rate = [&](const char* label, float v) { out(X(7) + A(label, 44) + F(v, 5, 2) + "%"); };
  if (e.nominal) {
    rate("NOMINAL DISCOUNT RATE", e.discountRate);
    rate("GENERAL INFLATION RATE", e.generalInflation);
  } else {
    rate("REAL DISCOUNT RATE", e.discountRate);
  }
  out(X(7) + A("STUMPAGE PRICE INFLATION RATE", 42) + F(e.priceInflation, 7, 2) + "%");
  out(X(7) + A("BASE YEAR FOR THE ANALYSIS", 45) + I(e.baseYear, 4));
  // Worked out from the length and not taken from endYear, because the discounting switch or the
  // 120-year axis can end the analysis earlier. Base 2000 with length 11 prints 2010.
  out(X(7) + A("END YEAR FOR THE ANALYSIS", 45) + I(e.baseYear + e.length - 1, 4));
  con.Line(d, "");
  con.Line(d, "");
  con.Line(d, "");
  out("DIARY OF COST AND REVENUE ACTIVITIES: ");
  con.Line(d, "");
  out(X(10) + "(ALL CASH FLOWS ARE IN BASE YEAR DOLLARS PER ACRE)");
  con.Line(d, "");
  out("ENTRY      NAME        YEAR(S)       COST     REVENUE   INFLATION RATE");
  out("_____  ____________  ___________  _________  _________  ______________");
  for (int i = 0; i < e.N; ++i) {
    const Activity& a = e.diary[i];
    const bool cost = i < e.NC;
    // Puts the amount in the cost or the revenue column and 0 in the other; an index off the axis
    // gives 0 instead of reading outside the array.
    auto amounts = [&](int y, float& c, float& r) {
      const float v = y >= 1 && y <= kYears ? a.baseAmount[y - 1] : 0.0f;
      c = cost ? v : 0.0f;
      r = cost ? 0.0f : v;
    };
    const std::string lead = " " + I(i + 1, 2) + "    " + A(a.name, 12);
    float c, r;
    if (a.occurrences == 0) {
      // An annual run gets a single row, showing the amount of its first year for the whole span.
      amounts(a.firstYear - e.baseYear + 1, c, r);
      out(lead + "   " + I(a.firstYear, 4) + "-" + I(a.lastYear, 4) + "  " + F(c, 10, 2) +
          F(r, 10, 2) + "     " + F(a.addRate, 7, 2));
      continue;
    }
    for (int j = 0; j < a.occurrences; ++j) {
      amounts(a.occIndex[j], c, r);
      // Only the first occurrence carries the entry number and name. The lead is 19 characters
      // plus 5 blanks, so later rows start with 24 blanks.
      out(DiaryRow(j == 0 ? lead + "     " : X(24), a.occYear[j], c, r, a.addRate));
    }
  }
  out(Rule('-', 71));
  if (e.repeatedYear && d == Dev::Screen) {
    con.Line(d, "");
    con.Line(d, "");
    out("There is at least 1 periodic activity which occurs more than once in");
    out("the same year.  You must edit the data before performing the analysis.");
    out("The analysis cannot be performed with the data in this form.");
  }
}

}  // namespace vando
