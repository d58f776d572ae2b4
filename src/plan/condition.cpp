/*
 * Turns the text of a condition into a flat postfix program, runs that program against a stand's
 * figures, and gathers those figures. The parser reads one token ahead and appends a node once its
 * operands have been appended, so evaluation needs only one pass over a small stack. Parsing also
 * marks which figures are named; FiguresOfStand reads those marks to skip costly figures, and
 * FiguresOf uses them to pick what to print. Parse must therefore come first, then FiguresOfStand
 * with that condition, then Holds or FiguresOf with the result.
 */
#include "plan/condition.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "reports/reports.h"
#include "stocking/stocking.h"
#include "text/format.h"
#include "text/printable.h"

namespace vando {

// The order must match the Figure enum, because the parser casts a name's position here straight
// to a Figure. Matching is exact, so "BA" is not found.
const std::array<std::string_view, kFigures> kFigureNames = {
    "year", "age", "cycle", "tpa", "ba", "qmd", "stocking", "b_line_ba", "sdi", "cuft", "bdft"};

namespace {

// Depth counts from 0, so 31 parentheses around a comparison parse and a 32nd is refused. The
// limit bounds the parser's recursion as well as the evaluation stack.
constexpr int kDeepest = 32;  // parentheses and nots within each other
// The worst case is two waiting values, one for "or" and one for "and", at each of 32 depths, plus
// the two operands of the innermost comparison: 66. Raising kDeepest means checking this size
// again.
constexpr std::size_t kStack = 128;

using Node = Condition::Node;

// A condition may run over several lines of a TOML string.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text is a view into the parsed string, and number has meaning only when kind is Number. Bad
// fits no grammar rule, so such a token ends in an error that quotes it.
struct Token {
  enum Kind { End, Number, Word, Op, Open, Close, Bad } kind = End;
  std::string_view text;
  int column = 0;  // from 1
  float number = 0;
};

// Recursive descent over the grammar
//   or   := and ("or" and)*
//   and  := not ("and" not)*
//   not  := "not" not | "(" or ")" | value OP value
//   value := NUMBER | FIGURE
// emitting postfix nodes; the first fault found is the error.
class Parser {
 public:
  // Loads the first token; from here on, each rule starts with tok_ as the first token not yet
  // consumed and leaves it just past what it took.
  Parser(std::string_view text, std::vector<Node>& out) : text_(text), out_(out) { Next(); }

  bool Parse(ConditionError& e) {
    if (tok_.kind == Token::End) return Fail(e, "expected a condition, found nothing");
    if (!Or(e, 0)) return false;
    // Leftover tokens are refused here. Comparisons do not chain: "1 < ba < 3" stops at the second
    // "<".
    if (tok_.kind != Token::End)
      return Fail(e, "expected \"and\", \"or\" or the end of the condition, found " + Found());
    return true;
  }

 private:
  // Calling And for each side makes "and" bind tighter: "A or B and C" is emitted as A B C and or.
  // Equal operators group from the left.
  bool Or(ConditionError& e, int depth) {
    if (!And(e, depth)) return false;
    while (IsWord("or")) {
      Next();
      if (!And(e, depth)) return false;
      out_.push_back({Node::Or});
    }
    return true;
  }
  bool And(ConditionError& e, int depth) {
    if (!Not(e, depth)) return false;
    while (IsWord("and")) {
      Next();
      if (!Not(e, depth)) return false;
      out_.push_back({Node::And});
    }
    return true;
  }
  bool Not(ConditionError& e, int depth) {
    // Both "not" and "(" come back here one level deeper, so this one check covers every kind of
    // nesting.
    if (depth >= kDeepest)
      return Fail(e, "the condition nests more than " + std::to_string(kDeepest) + " deep");
    if (IsWord("not")) {
      Next();
      // Recursing into Not rather than Or keeps the negation to the next comparison or
      // parenthesis: "not A and B" means (not A) and B.
      if (!Not(e, depth + 1)) return false;
      out_.push_back({Node::Not});
      return true;
    }
    if (tok_.kind == Token::Open) {
      Next();
      if (!Or(e, depth + 1)) return false;
      if (tok_.kind != Token::Close) return Fail(e, "expected \")\", found " + Found());
      Next();
      return true;
    }
    if (!Value(e)) return false;
    Node::Kind op;
    if (!Comparison(op))
      return Fail(e, "expected a comparison (<, <=, >, >=, ==, !=), found " + Found());
    Next();
    if (!Value(e)) return false;
    out_.push_back({op});
    return true;
  }
  bool Value(ConditionError& e) {
    if (tok_.kind == Token::Number) {
      // Figure::Year is only a filler here; the figure is read from Name nodes alone.
      out_.push_back({Node::Number, Figure::Year, tok_.number});
      Next();
      return true;
    }
    // The keywords are kept out so that a misplaced "and" is reported as a missing value, not as
    // an unknown figure.
    if (tok_.kind == Token::Word && !IsWord("and") && !IsWord("or") && !IsWord("not")) {
      for (int k = 0; k < kFigures; ++k)
        if (kFigureNames[k] == tok_.text) {
          out_.push_back({Node::Name, static_cast<Figure>(k)});
          Next();
          return true;
        }
      std::string known;
      for (std::string_view n : kFigureNames) known += (known.empty() ? "" : ", ") + std::string(n);
      return Fail(e, "\"" + std::string(tok_.text) + "\" is no figure of a stand; known: " + known);
    }
    return Fail(e, "expected a figure of the stand or a number, found " + Found());
  }
  bool Comparison(Node::Kind& op) const {
    if (tok_.kind != Token::Op) return false;
    static constexpr std::pair<std::string_view, Node::Kind> kOps[] = {
        {"<", Node::Less},     {"<=", Node::LessEq}, {">", Node::Greater},
        {">=", Node::GreaterEq}, {"==", Node::Equal}, {"!=", Node::NotEqual}};
    for (const auto& [text, kind] : kOps)
      if (tok_.text == text) {
        op = kind;
        return true;
      }
    return false;
  }

  bool IsWord(std::string_view w) const { return tok_.kind == Token::Word && tok_.text == w; }
  std::string Found() const {
    if (tok_.kind == Token::End) return "the end of the condition";
    return "\"" + Escaped(tok_.text) + "\"";
  }
  // The column is that of the current token, so a fault must be reported before Next moves on. The
  // false result lets callers return it directly.
  bool Fail(ConditionError& e, std::string message) const {
    e.column = tok_.column;
    e.message = std::move(message);
    return false;
  }

  void Next() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    tok_ = Token{};
    tok_.column = static_cast<int>(at_) + 1;
    if (at_ >= text_.size()) return;
    const std::size_t from = at_;
    // The character functions are undefined for negative values, which a plain char may hold.
    const unsigned char c = static_cast<unsigned char>(text_[at_]);
    auto take = [&](Token::Kind k, std::size_t n) {
      at_ += n;
      tok_.kind = k;
      tok_.text = text_.substr(from, n);
    };
    // A minus can only begin a number, as the grammar has no subtraction.
    if (std::isdigit(c) || c == '.' || c == '-') {
      auto digit = [&](std::size_t at) {
        return at < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at]));
      };
      // Extra dots are swallowed on purpose: "1.2.3" becomes one token, from_chars stops after
      // "1.2", and the whole is marked Bad instead of splitting into two numbers.
      std::size_t n = 1;
      while (digit(from + n) || (from + n < text_.size() && text_[from + n] == '.')) ++n;
      // An exponent, 1e3 or 2.5E-1, as TOML writes numbers too.
      if (from + n < text_.size() && (text_[from + n] == 'e' || text_[from + n] == 'E')) {
        std::size_t e = n + 1;
        if (from + e < text_.size() && (text_[from + e] == '+' || text_[from + e] == '-')) ++e;
        while (digit(from + e)) ++e;
        n = e;
      }
      take(Token::Number, n);
      const char* b = tok_.text.data();
      const char* end = b + tok_.text.size();
      double v = 0;
      auto r = std::from_chars(b, end, v);
      if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || std::fabs(v) > 1e9)
        tok_.kind = Token::Bad;
      tok_.number = static_cast<float>(v);
      return;
    }
    if (std::isalpha(c) || c == '_') {
      std::size_t n = 1;
      while (from + n < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[from + n])) || text_[from + n] == '_'))
        ++n;
      return take(Token::Word, n);
    }
    if (c == '(') return take(Token::Open, 1);
    if (c == ')') return take(Token::Close, 1);
    const bool twice = from + 1 < text_.size() && text_[from + 1] == '=';
    if (c == '<' || c == '>') return take(Token::Op, twice ? 2 : 1);
    if ((c == '=' || c == '!') && twice) return take(Token::Op, 2);
    take(Token::Bad, 1);
  }

  std::string_view text_;
  std::vector<Node>& out_;
  std::size_t at_ = 0;
  Token tok_;
};

}  // namespace

std::optional<Condition> Condition::Parse(std::string_view text, ConditionError& error) {
  // Blanks count towards the length, since it is taken before they are folded: 1000 characters
  // pass, 1001 are refused at column 1001.
  if (text.size() > kLongestCondition) {
    error.column = static_cast<int>(kLongestCondition) + 1;
    error.message = "the condition is " + std::to_string(text.size()) + " characters long; a condition holds at most " +
                    std::to_string(kLongestCondition);
    return std::nullopt;
  }
  Condition c;
  // On one line, as the log names it.
  for (const char ch : text) {
    if (!IsBlank(ch)) c.text_ += ch;
    else if (!c.text_.empty() && c.text_.back() != ' ') c.text_ += ' ';
  }
  if (!c.text_.empty() && c.text_.back() == ' ') c.text_.pop_back();
  // The parser gets the text as written, not the folded copy, so that error columns fit what the
  // user typed.
  Parser p(text, c.program_);
  if (!p.Parse(error)) return std::nullopt;
  for (const Node& x : c.program_)
    if (x.kind == Node::Name) c.named_[static_cast<int>(x.figure)] = true;
  return c;
}

// With ba 100 and age 40, "ba > 80 and age >= 30" runs as 100 80 > giving 1, then 40 30 >= giving
// 1, then "and" leaving a single 1. An empty program leaves nothing and is false.
bool Condition::Holds(const StepFigures& f) const {
  // Each level of nesting holds at most two values: the depth limit keeps
  // the stack within kStack.
  std::array<float, kStack> stack;
  std::size_t n = 0;
  for (const Node& x : program_) {
    switch (x.kind) {
      case Node::Number: stack[n++] = x.number; continue;
      case Node::Name: stack[n++] = f[x.figure]; continue;
      case Node::Not: stack[n - 1] = stack[n - 1] == 0 ? 1.0f : 0.0f; continue;
      default: break;
    }
    // The right operand is popped first; the left one stays on top and its slot takes the result.
    const float b = stack[--n], a = stack[n - 1];
    bool v = false;
    switch (x.kind) {
      case Node::Less: v = a < b; break;
      case Node::LessEq: v = a <= b; break;
      case Node::Greater: v = a > b; break;
      case Node::GreaterEq: v = a >= b; break;
      case Node::Equal: v = a == b; break;
      case Node::NotEqual: v = a != b; break;
      case Node::And: v = a != 0 && b != 0; break;
      case Node::Or: v = a != 0 || b != 0; break;
      default: break;
    }
    stack[n - 1] = v ? 1.0f : 0.0f;
  }
  return n == 1 && stack[0] != 0;
}

std::string Condition::FiguresOf(const StepFigures& f) const {
  std::string s;
  // Figures come out in table order and once each, however the condition orders or repeats them.
  for (int k = 0; k < kFigures; ++k)
    if (named_[k]) s += (s.empty() ? "" : ", ") + std::string(kFigureNames[k]) + " " + Shortest(f.v[k]);
  return s;
}

StepFigures FiguresOfStand(Program& p, const Condition& c) {
  // Only what the condition names is figured: a stand's volumes and its
  // density index cost a pass of the volume function or of powers.
  StepFigures f;
  f[Figure::Year] = static_cast<float>(p.st.year);
  f[Figure::Age] = static_cast<float>(p.st.age);
  f[Figure::Cycle] = static_cast<float>(p.st.cycle);
  const StandingSums sums = StandingTotals(p.trees);
  f[Figure::Tpa] = sums.tpa;
  f[Figure::Ba] = sums.ba;
  const float qmd = QuadraticMeanDiameter(sums.tpa, sums.ba);
  f[Figure::Qmd] = qmd;
  // Without a positive diameter there is no point on the guide to look up, and both figures keep
  // their initial 0.
  if ((c.Names(Figure::Stocking) || c.Names(Figure::BLineBa)) && qmd > 0) {
    const StockingGuide& g = Guide(StandGuide(p));
    // A percentage of the line's basal area: 90 on a line of 120 gives 75.
    f[Figure::Stocking] = 100 * sums.ba / LineOnRay(g, true, qmd).BA;
    f[Figure::BLineBa] = LineOnRay(g, false, qmd).BA;
  }
  if (c.Names(Figure::Sdi)) f[Figure::Sdi] = ReinekeSDI(p.trees);
  if (c.Names(Figure::Cuft) || c.Names(Figure::Bdft)) {
    const StandingVolumes v = VolumesStanding(p);
    f[Figure::Cuft] = v.cuft;
    f[Figure::Bdft] = v.bdft;
  }
  return f;
}

}  // namespace vando
