#include "console/console.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "text/format.h"
#include "text/line_reader.h"

namespace vando {

// Straight to the stream's buffer: the screen and the printer are never tied
// or unit-buffered, so a stream write's checks cost without doing anything.
void Sink::Raw(std::string_view s) {
  // A stream write costs more than a report line; gathered, one write
  // carries many lines.
  if (gather_) {
    pending_ += s;
    if (pending_.size() >= kGathered) Drain();
    return;
  }
  Write(s);
}

// After a failed write nothing more is written: a printout with a hole in
// it would pass for a whole one.
void Sink::Write(std::string_view s) {
  if (failed_ || !out_ || !out_->rdbuf()) return;
  errno = 0;
  const auto n = static_cast<std::streamsize>(s.size());
  if (out_->rdbuf()->sputn(s.data(), n) != n) {
    failed_ = true;
    error_ = errno;
  }
}

void Sink::Drain() {
  if (pending_.empty()) return;
  Write(pending_);
  pending_.clear();
}

void Sink::Flush() {
  Drain();
  if (!out_ || failed_) return;
  errno = 0;
  if (!out_->flush()) {
    failed_ = true;
    error_ = errno;
  }
}

// Carriage control applies only at the start of a line; a write after an
// open line continues it, its first character printed as text. The line is
// gathered whole and written at once: a stream write costs more than the
// few characters of a report line.
void Sink::Begin(std::string& line, std::string_view ccText) {
  if (open_) {
    open_ = false;
    line += ccText;
    return;
  }
  char cc = ccText.empty() ? ' ' : ccText[0];
  std::string_view text = ccText.empty() ? ccText : ccText.substr(1);
  if (cc != '+' && !atStart_) line += '\n';
  if (pagePending_ && out_) {
    pagePending_ = false;
    if (cc != '1') line += '\f';
  }
  if (cc == '0') line += '\n';
  // A form feed would only move a modern terminal down a line.
  if (cc == '1' && printer_) line += '\f';
  line += text;
}

void Sink::Line(std::string_view ccText) {
  if (gather_) {
    // Straight onto what is gathered, without a line of its own first.
    Begin(pending_, ccText);
    pending_ += '\n';
    if (pending_.size() >= kGathered) Drain();
  } else {
    line_.clear();
    Begin(line_, ccText);
    line_ += '\n';
    Raw(line_);
  }
  shown_.clear();
  atStart_ = true;
}

void Sink::Open(std::string_view ccText) {
  // Only questions keep their text: report lines must not allocate.
  if (open_) {
    shown_ += ccText;
  } else if (!ccText.empty() && ccText[0] == '+') {
    shown_ += ccText.substr(1);
  } else {
    shown_.assign(ccText.empty() ? ccText : ccText.substr(1));
  }
  line_.clear();
  Begin(line_, ccText);
  Raw(line_);
  atStart_ = false;
  open_ = true;
}

void Sink::AnswerTyped(std::string_view answer, bool echo) {
  shown_.clear();
  if (echo) {
    Raw(answer);
    Raw("\n");
  }
  atStart_ = true;
  open_ = false;
}

void Sink::CursorToColumn(int col) {
  if (!open_) return;
  shown_.resize(static_cast<std::size_t>(col - 1), ' ');
}

Console::Console(std::istream& keyboard, std::ostream& screen, bool keyboardIsTerminal)
    : keyboard_(keyboard),
      echo_(!keyboardIsTerminal),
      screen_(&screen, false),
      printer_(nullptr, true) {}

void Console::Flush() {
  screen_.Flush();
  printer_.Flush();
}

void Console::PauseAnswered() { screen_.AnswerTyped("", echo_); }

void Console::TellPrinterFailure() {
  printer_.Flush();
  if (!printer_.failed() || printerFailureTold_ || screen_.lineOpen()) return;
  printerFailureTold_ = true;
  const int err = printer_.error();
  screen_.Line(std::string(" The printer copy cannot be written to \"LPT1\": ") +
               (err != 0 ? std::strerror(err) : "the write failed") + ".");
  screen_.Line(" The run goes on on the screen only.");
}

std::string Console::ReadLine(Answer kind) {
  if (!keyboardIsFile_) screen_.Flush();
  printer_.Flush();
  std::string line;
  const LineRead got = source_ ? (source_->Read(kind, screen_.shown(), line) ? LineRead::Ok
                                                                              : LineRead::End)
                               : ReadBoundedLine(keyboard_, line);
  if (got != LineRead::Ok) {
    screen_.AnswerTyped("", true);
    screen_.Line(got == LineRead::End ? " End of keyboard input.  Program ends."
                                      : " A keyboard line is longer than " +
                                            std::to_string(kMaxLineLength) +
                                            " characters.  Program ends.");
    FatalStop(*this);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  screen_.AnswerTyped(line, echo_);
  // Ended by the end of input instead of ENTER, the typed line is still open
  // on a terminal: end it, so that nothing else is written after the answer.
  if (keyboard_.eof() && !echo_) screen_.Raw("\n");
  return line;
}

void Console::ClearScreen() {
  screen_.Raw("\x1b[H\x1b[2J");
  screen_.AnswerTyped("", false);
}

int Console::SetCursor(int row, int col, int page) {
  int r = row - 1, c = col - 1;
  if (page < 0 || page > 3) return 2;
  if (r < 0 || r >= 25 || c < 0 || c >= 80) return 1;
  screen_.Raw("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
  screen_.CursorToColumn(col);
  return 0;
}

void FatalStop(Console& con) {
  con.TellPrinterFailure();
  con.Say(" Stop - Program terminated.");
  con.Flush();
  throw ProgramExit{1};
}

char AskLetter(Console& con, std::string_view set) {
  for (;;) {
    std::string line = con.ReadLine(Answer::Letter);
    char c = line.empty() ? ' ' : line[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (LetterPos(set, c) > 0) return c;
    con.Ask(std::string("0\"") + c + "\" IS NOT ONE OF YOUR CHOICES.  TRY AGAIN:  ");
  }
}

int LetterPos(std::string_view set, char c) {
  std::size_t p = set.find(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Shared by whole and real entry: the 15-character answer, or nullopt-like
// empty when nothing was typed. Returns false when the caller must keep v.
static bool NumberAnswer(Console& con, std::string& buf) {
  for (;;) {
    buf = con.ReadLine(Answer::Number).substr(0, 15);
    if (buf.find_first_not_of(' ') == std::string::npos) return false;
    if (buf.find(',') == std::string::npos) return true;
    con.Ask(" VANDO WILL NOT ACCEPT A COMMA. PLEASE REENTER VALUE:  ");
  }
}

void ReadInt(Console& con, int& v) {
  std::string buf;
  for (;;) {
    if (!NumberAnswer(con, buf)) return;
    int x;
    if (ParseIntField(buf, x)) {
      v = x;
      return;
    }
    con.Say("0YOU ENTERED AN ILLEGAL CHARACTER.");
    con.Ask(" TRY AGAIN:  ");
  }
}

void ReadReal(Console& con, float& v) {
  std::string buf;
  for (;;) {
    if (!NumberAnswer(con, buf)) return;
    float x;
    if (ParseRealField(buf.substr(0, 10), 0, x)) {
      v = x;
      return;
    }
    con.Say("0YOU ENTERED AN ILLEGAL CHARACTER.");
    con.Say(" TRY AGAIN:  ");
  }
}

void Pause(Console& con, std::string_view ccMessage) {
  con.Ask(ccMessage);
  if (con.PausesWait()) con.ReadLine();
  else con.PauseAnswered();
}

bool AskYesNo(Console& con, std::string_view ccQuestion) {
  con.Ask(ccQuestion);
  return AskLetter(con, "YN") == 'Y';
}

}  // namespace vando
