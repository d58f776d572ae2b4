#include "console/line_editor.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// readline's header needs stdio first.
#include <readline/history.h>
#include <readline/readline.h>

namespace vando {
namespace {

constexpr std::size_t kRecall = 100;  // answers kept per kind

// readline calls its completer without context; the kind of the question
// being read is the one thing it must know.
Answer currentKind = Answer::Text;

// Working-folder file names at the file questions; nothing elsewhere, so a
// TAB at a number or letter question neither completes nor inserts.
char** Complete(const char* text, int, int) {
  rl_attempted_completion_over = 1;
  if (currentKind != Answer::FileName) return nullptr;
  // A name is the whole answer: no blank after it (readline resets this).
  rl_completion_append_character = '\0';
  return rl_completion_matches(text, rl_filename_completion_function);
}

class ReadlineEditor : public LineSource {
 public:
  ReadlineEditor() {
    rl_readline_name = "vando";
    rl_attempted_completion_function = Complete;
    using_history();
  }

  bool Read(Answer kind, std::string_view shown, std::string& line) override {
    currentKind = kind;
    // Up and down recall only the answers given to this kind of question.
    clear_history();
    for (const std::string& h : recall_.at(static_cast<int>(kind))) add_history(h.c_str());
    // The question is on the screen already; readline redraws from its text.
    const std::string prompt(shown);
    rl_already_prompted = 1;
    char* got = readline(prompt.c_str());
    if (got == nullptr) return false;
    line = WithoutControls(got);
    std::free(got);
    Remember(kind, line);
    return true;
  }

 private:
  void Remember(Answer kind, const std::string& line) {
    auto& list = recall_.at(static_cast<int>(kind));
    if (line.find_first_not_of(' ') == std::string::npos) return;
    if (!list.empty() && list.back() == line) return;
    if (list.size() == kRecall) list.erase(list.begin());
    list.push_back(line);
  }

  std::array<std::vector<std::string>, 4> recall_;
};

}  // namespace

std::string WithoutControls(std::string_view s) {
  std::string out;
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  return out;
}

std::unique_ptr<LineSource> TerminalLineEditor() {
  if (isatty(0) == 0 || isatty(1) == 0) return nullptr;
  return std::make_unique<ReadlineEditor>();
}

}  // namespace vando
