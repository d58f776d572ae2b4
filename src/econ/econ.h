// Economic evaluation of the stand: settings, ECON.DEF, the activity diary,
// the investment analysis and its sensitivity and risk tables.
#pragma once

#include <string>
#include <string_view>

#include "stand/records.h"

namespace vando {

// Reset the stand's economic records when a tree list is read.
void StartStandEconomics(Program& p);
// The economics menu; returns when the user leaves it with Z.
void EconomicsMenu(Program& p);

// --- Settings and ECON.DEF ------------------------------------------------

constexpr const char* kEconFile = "ECON.DEF";

// Reads the eight fields of ECON.DEF; a missing or bad file ends the program.
void LoadEconDefaults(Program& p);
void SaveEconDefaults(Program& p);
// The ECON.DEF line of the current settings.
std::string EconDefaultsLine(const EconSettings& e);
// Empty when the line reads; otherwise what is wrong, naming the field.
std::string ParseEconDefaults(std::string_view line, EconSettings& e);

// Percent in, percent out.
float RealRate(float discount, float inflation);
double NominalRate(double real, double inflation);
// Yearly growth factor of an activity's amounts.
float InflationFactor(const EconSettings& e, float addRate);
// End year of the projection and the investment length L.
void ComputeLength(Program& p);
// Last calendar year the diary's year axis holds for entries.
int LastEntryYear(const Program& p);
// Settings of a stand's first visit.
void FirstVisit(Program& p);

// --- The activity diary ----------------------------------------------------

bool IsSaleIncome(const Activity& a);
void RemoveSaleIncome(EconSettings& e, int year);
// Empty when entered; otherwise the reason it was refused.
std::string AddSaleIncome(EconSettings& e, float value, int year);
void RecomputeInflated(EconSettings& e);
// Moves every activity to the year axis of a new base year (which the
// caller has checked with RebaseConflict) and recomputes L.
void Rebase(Program& p, int newBase);
// Empty when every activity year fits the axis of `newBase`; otherwise the
// refusal message.
std::string RebaseConflict(const EconSettings& e, int newBase);
// Ascending years by selection; sets e.repeatedYear on a repeated year.
void SortOccurrences(EconSettings& e, Activity& a);
// Opens entry for a new cost (revenues move up one) or revenue; its number.
int InsertActivity(EconSettings& e, bool cost);
// Clears the amounts and years of an activity, keeping its entry.
void ClearActivity(Activity& a);

// --- Screens ---------------------------------------------------------------

void StumpageRatePage(Program& p, Dev d);
void DiaryListing(Program& p, Dev d);

// --- Investment analysis ---------------------------------------------------

void BuildCashFlow(const EconSettings& e, CashFlowPattern& c);
// Net present value of net revenues 1..L at factor q, guarded against overflow.
double NPVFunction(const std::array<float, kYears>& net, int L, double q);
// Fills the slots with the real internal rates of return at which the NPV
// changes sign between -40 % and +200 %, the positive ones first; at most
// 5. The result is how many were found.
int SearchIRR(const std::array<float, kYears>& net, int L, double g,
              std::array<float, kMaxIRR>& slots);
// 0 to 2: the ends of that range beyond which the signs of the NPV prove
// a rate exists.
int RatesBeyondRange(const std::array<float, kYears>& net, int L, double g);
// EAI and SEV of an NPV at the real rate over L years; false when the SEV
// has no finite value (a real rate of 0).
bool Annualize(float npv, float realRate, int L, float& eai, float& sev);
// NPV, EAI, SEV, benefit/cost, payback and the IRRs of the cash flow.
void Performance(const EconSettings& e, const CashFlowPattern& c, InvestmentResults& r);
// Option K (printing false) or L (printing true), through the risk table.
void RunAnalysis(Program& p, bool printing);
void SensitivityAndRisk(Program& p, bool printing);
// Present value at the entered rate of one activity's cash flows.
float PresentValue(const EconSettings& e, const Activity& a);
// The risk table's change of one activity that brings the NPV to 0:
// at most the whole activity (100 %), signed by cost or revenue.
void RiskChange(float NPV, float pv, bool cost, float& percent, float& dollars);
// The rates line and the length lines of the performance, sensitivity and
// risk pages.
void RatesHeading(Program& p, Dev d);

// A line to the screen and, when printing, the printer.
void Both(Program& p, bool printing, std::string_view line);
// The same for a text that starts a new line (carriage control blank).
void Out(Program& p, bool printing, std::string_view text);

}  // namespace vando
