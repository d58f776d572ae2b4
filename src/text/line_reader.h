// Lines of a text file or of the keyboard, read up to a bound: a file with
// no line ends (a device, a runaway file) must not fill the memory.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace vando {

// Far above any line VANDO writes or a person types.
inline constexpr std::size_t kMaxLineLength = 65536;  // characters

enum class LineRead { Ok, End, TooLong };

// One line without its line end (LF, or CR LF as a DOS file has it), as
// std::getline reads it: the stream's end-of-file state is set the same way.
// A line longer than `limit` stops the read at the limit with TooLong.
LineRead ReadBoundedLine(std::istream& in, std::string& line,
                         std::size_t limit = kMaxLineLength);
// Why a file's line was refused with TooLong, for the message naming it.
std::string LineTooLongReason();

}  // namespace vando
