/*
 * Formats a run's counts, rate and time left and redraws them in place on a terminal. Update
 * stores its figures before any early return, so Finish can still draw them if nothing was shown
 * yet.
 */
#include "plan/progress.h"

#include <cmath>
#include <ostream>

namespace vando {

ProgressLine::ProgressLine(std::ostream& out, bool terminal, int total)
    : out_(out), terminal_(terminal), total_(total), start_(std::chrono::steady_clock::now()) {}

std::string ProgressLine::Text(int done, int total, int failed, double seconds) {
  std::string s = "[" + std::to_string(done) + "/" + std::to_string(total) + "] " +
                  std::to_string(failed) + " failed";
  // Without elapsed time or a finished stand there is no rate to divide by. With 50 of 200 done in
  // 10 s, the rate is 5 and 30 s are left.
  if (seconds <= 0 || done == 0) return s;
  const double rate = done / seconds;
  s += ", " + std::to_string(static_cast<long long>(std::lround(rate))) + " stands/s";
  const double left = (total - done) / rate;
  s += ", " + std::to_string(static_cast<long long>(std::ceil(left))) + " s left";
  return s;
}

void ProgressLine::Update(int done, int failed) {
  done_ = done;
  failed_ = failed;
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // A few redraws a second are enough to read.
  if (shown_ && done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  shown_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The escape erases what a longer earlier text left behind.
  out_ << '\r' << Text(done, total_, failed, seconds) << "\x1b[K" << std::flush;
}

void ProgressLine::Finish() {
  if (!terminal_) return;
  if (!shown_) Update(done_, failed_);
  out_ << '\n' << std::flush;
}

}  // namespace vando
