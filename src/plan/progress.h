// The status line of a plan run: one line rewritten in place on a
// terminal, "[120/500] 3 failed, 41 stands/s, 9 s left"; nothing otherwise.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

namespace vando {

class ProgressLine {
 public:
  ProgressLine(std::ostream& out, bool terminal, int total);
  // After each committed stand.
  void Update(int done, int failed);
  // Ends the line (the last figures stay on the screen).
  void Finish();
  // The text for these figures after `seconds`.
  static std::string Text(int done, int total, int failed, double seconds);

 private:
  std::ostream& out_;
  bool terminal_;
  int total_;
  int done_ = 0, failed_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace vando
