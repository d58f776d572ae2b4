// What the management actions share within one menu pass.
#pragma once

#include <string>
#include <string_view>

#include "manage/manage.h"

namespace vando {

struct Pass {
  Program& p;
  Dev dev;                 // receives the "==========" report lines
  bool nothingCut = true;  // made false by the first record cut

  // A line on the report device.
  void Out(std::string_view ccText) { p.con.Line(dev, ccText); }
  int year() const { return p.st.year; }
};

// The printer when option G is on, after three empty lines there to set the
// action's report lines apart; otherwise the screen.
void ChooseReportDevice(Pass& s);
// " ***  Management Action:  {name}" and an empty line, screen and printer.
void ActionHeader(Program& p, std::string_view name);
// The description goes into the reserved log entry, then the closing step.
void RecordedEnd(Pass& s, std::string_view description);
// "No Trees Cut For This Action." and the entry withdrawn when nothing was
// cut; otherwise the year becomes the last cut year.
void ClosingStep(Pass& s);
// The entry withdrawn without a message.
void WithdrawnEnd(Pass& s);
// " Press <ENTER> to continue:" on a new line.
void PauseToContinue(Program& p);

// The actions, one per menu letter.
void Clearcut(Pass& s);
void Thin(Pass& s);
void ThinByClass(Pass& s);
void RemoveTreeClass(Pass& s);
void RemoveSoftOrHard(Pass& s);
void RemoveSpecies(Pass& s);
void RemoveSizeClass(Pass& s);
void CutUncutTrees(Pass& s);
void RowThin(Pass& s);
void UncutYear(Pass& s);
void ListTrees(Pass& s);
void RemoveMarked(Pass& s);

}  // namespace vando
