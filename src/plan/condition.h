// A management step's condition (`when = "stocking > 100 and age >= 30"`):
// a small closed language of numbers, the stand's figures, comparisons,
// and, or, not and parentheses. Parsed once when the plan is read, held as
// a flat program of nodes, evaluated per stand when the step comes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stand/records.h"

namespace vando {

// The figures a condition may name, in the order of kFigureNames.
enum class Figure : unsigned char {
  Year, Age, Cycle, Tpa, Ba, Qmd, Stocking, BLineBa, Sdi, Cuft, Bdft
};
constexpr int kFigures = 11;
// year, age, cycle, tpa, ba, qmd, stocking, b_line_ba, sdi, cuft, bdft
extern const std::array<std::string_view, kFigures> kFigureNames;

// The stand as it stands when a step comes; a stand without standing trees
// has 0 for every figure of its trees.
struct StepFigures {
  std::array<float, kFigures> v{};
  float& operator[](Figure f) { return v[static_cast<int>(f)]; }
  float operator[](Figure f) const { return v[static_cast<int>(f)]; }
};

class Condition;
// The figures of the stand as it stands now that `c` names (the others 0):
// its standing trees, their place on the stand's guide and, with volumes
// on, their volumes.
StepFigures FiguresOfStand(Program& p, const Condition& c);

// Where a condition's text is wrong: the column (from 1) within the text
// and what was expected there.
struct ConditionError {
  int column = 0;
  std::string message;
};

// The longest condition, in characters: its text goes into the log line
// of every step it skips.
constexpr std::size_t kLongestCondition = 1000;

class Condition {
 public:
  // The condition of `text`, or nothing with `error` set.
  static std::optional<Condition> Parse(std::string_view text, ConditionError& error);
  bool Holds(const StepFigures& f) const;
  const std::string& Text() const { return text_; }
  // The figures the condition names, with their values: "stocking 87.3, age 40".
  std::string FiguresOf(const StepFigures& f) const;
  bool Names(Figure f) const { return named_[static_cast<int>(f)]; }

  struct Node {
    enum Kind : unsigned char { Number, Name, Less, LessEq, Greater, GreaterEq, Equal, NotEqual,
                                And, Or, Not } kind;
    Figure figure = Figure::Year;
    float number = 0;
  };

 private:
  std::string text_;
  std::vector<Node> program_;  // postfix: operands before their operator
  std::array<bool, kFigures> named_{};
};

}  // namespace vando
