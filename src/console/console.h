// The console layer: the keyboard is an input stream, the screen and the
// printer are output sinks that obey the carriage-control code at the start
// of every line.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace vando {

enum class Dev { Screen, Printer };

// Thrown to end the program; main() turns it into the exit status.
struct ProgramExit {
  int status;
};

// The kind of question an answer is for: a line editor recalls earlier
// answers of the same kind and completes file names.
enum class Answer { Text, Letter, Number, FileName };

// Keyboard lines from somewhere other than the input stream (line editing
// on a terminal). `shown` is the text already on the answer's line; false
// at the end of input.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual bool Read(Answer kind, std::string_view shown, std::string& line) = 0;
};

class Sink {
 public:
  // Room for the widest printer line, so that report lines never allocate.
  Sink(std::ostream* out, bool printer) : out_(out), printer_(printer) { line_.reserve(256); }
  // A line whose first character is its carriage-control code.
  void Line(std::string_view ccText);
  // The same, but the line is left open (a question awaiting its answer).
  void Open(std::string_view ccText);
  // The user's ENTER ended the open line.
  void AnswerTyped(std::string_view answer, bool echo);
  void Raw(std::string_view s);
  void Flush();
  // Lines gathered into large writes, for keys read from a file: no one
  // watches the screen between questions.
  void Gather(bool on) { gather_ = on; }
  // What is gathered so far, written out.
  void Drain();
  bool attached() const { return out_ != nullptr; }
  void Attach(std::ostream* out) {
    Drain();
    out_ = out;
  }
  // The text of the line left open, for a line editor to redraw.
  const std::string& shown() const { return shown_; }
  // The cursor was set to column `col` of the open line: an answer is typed
  // from there, after the text before it.
  void CursorToColumn(int col);
  // The next line starts a new page whatever its code.
  void NewPageFirst() { pagePending_ = true; }
  // A write failed (errno `error()`); nothing more is written after it.
  bool failed() const { return failed_; }
  int error() const { return error_; }
  // A question's line is open: nothing else may be written on it.
  bool lineOpen() const { return open_; }

 private:
  // The line's carriage control and text, appended to `line`.
  void Begin(std::string& line, std::string_view ccText);
  void Write(std::string_view s);
  static constexpr std::size_t kGathered = 8192;  // bytes written at once
  std::ostream* out_;
  bool printer_;
  bool atStart_ = true;  // cursor stands at the start of a line
  bool open_ = false;    // last line was left open
  std::string shown_;    // text written on the current line
  std::string line_;     // the line being gathered for one write
  bool gather_ = false;
  std::string pending_;  // gathered lines not yet written
  bool pagePending_ = false;
  bool failed_ = false;
  int error_ = 0;
};

class Console {
 public:
  // Answers are echoed to the screen when the keyboard is not a terminal.
  Console(std::istream& keyboard, std::ostream& screen, bool keyboardIsTerminal);
  // The screen outlives the console; the printer stream may not.
  ~Console() { screen_.Drain(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void AttachPrinter(std::ostream* printer) { printer_.Attach(printer); }
  // Charts are drawn on a terminal screen; a file only names their pictures.
  void SetScreenIsTerminal(bool on) { screenIsTerminal_ = on; }
  bool ScreenIsTerminal() const { return screenIsTerminal_; }
  // Keys read from a file wait for no one: the screen is then written in
  // whole buffers, not before every question.
  void SetKeyboardIsFile(bool on) {
    keyboardIsFile_ = on;
    screen_.Gather(on);
  }

  void Line(Dev d, std::string_view ccText) { sink(d).Line(ccText); }
  void Open(Dev d, std::string_view ccText) { sink(d).Open(ccText); }
  // A screen line; the common case.
  void Say(std::string_view ccText) { screen_.Line(ccText); }
  // A question: the printer's failure, if any, is told before it.
  void Ask(std::string_view ccText) {
    TellPrinterFailure();
    screen_.Open(ccText);
  }

  void AttachLineSource(LineSource* source) { source_ = source; }
  // A plan's stand: no one reads the screen, so a pause takes no key.
  void SetPausesWait(bool on) { pausesWait_ = on; }
  bool PausesWait() const { return pausesWait_; }
  // The pause's line ended as if ENTER had been pressed.
  void PauseAnswered();
  // One line from the keyboard, without its line end. End of input ends
  // the program: every question would otherwise be asked forever.
  std::string ReadLine(Answer kind = Answer::Text);

  void ClearScreen();
  // Rows 1..25, columns 1..80, page 0..3: 0 done, 1 bad row or column, 2 bad page.
  // Set while a question is open, the cursor is taken to stand on the
  // question's row.
  int SetCursor(int row, int col, int page);
  void Flush();
  // The printer already holds an earlier printout: this run's begins on a
  // page of its own.
  void PrinterNewPageFirst() { printer_.NewPageFirst(); }
  // A printer write failed (a full disk, a device that takes nothing): the
  // run goes on on the screen, and ends with kExitPrinterFailed.
  bool PrinterFailed() const { return printer_.failed(); }
  // Writes out what the printer holds and, the first time a write of it has
  // failed, says so on the screen (unless a question's line is open there).
  void TellPrinterFailure();

 private:
  Sink& sink(Dev d) { return d == Dev::Screen ? screen_ : printer_; }
  std::istream& keyboard_;
  bool echo_;
  LineSource* source_ = nullptr;
  Sink screen_;
  Sink printer_;
  bool screenIsTerminal_ = false;
  bool keyboardIsFile_ = false;
  bool pausesWait_ = true;
  bool printerFailureTold_ = false;
};

// End the program after a fatal message: "Stop - Program terminated."
[[noreturn]] void FatalStop(Console& con);

// --- The dialogue routines every screen uses ---------------------------

// Ask for one letter of `set` (the question is already on the screen).
char AskLetter(Console& con, std::string_view set);
// 1-based position of `c` in `set`, 0 when absent.
int LetterPos(std::string_view set, char c);
// Whole number; an all-blank answer leaves `v` unchanged.
void ReadInt(Console& con, int& v);
// Real number from the first 10 characters; blank leaves `v` unchanged.
void ReadReal(Console& con, float& v);
// Show the message (carriage-control code first), wait for ENTER.
void Pause(Console& con, std::string_view ccMessage);
// A "YN" question; true on Y.
bool AskYesNo(Console& con, std::string_view ccQuestion);

}  // namespace vando
