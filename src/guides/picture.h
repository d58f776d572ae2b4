// How the graphics screen reaches the user on this platform: a PNG picture
// in the working folder, a drawing in text cells on a terminal, and a copy
// of both on the printer.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/console.h"
#include "guides/graphics.h"

namespace vando {

// The graphics screen as a 640 x 400 PNG: every screen pixel a block of
// whole pixels (two rows per screen row, two columns per pixel of the
// 320-pixel screen), colour 0 light and the higher colours darker.
bool WritePng(const Screen& s, std::FILE* file);

// Saves the screen as STEM.png in `folder`, or STEM-2.png, STEM-3.png, ...
// when that exists: an earlier picture is never replaced. The name written,
// or empty when no picture could be written (`error` the system's reason).
std::string SavePicture(const Screen& s, const std::filesystem::path& folder, const std::string& stem,
                        std::string& error);

// The print-screen service: the picture's name and the screen drawn in
// text cells go to the printer. 0 done, 255 when the picture is missing.
int PrintScreen(const Screen& s, Console& con, std::string_view pictureName, std::string_view error);

// The line that names the picture, or says why there is none (carriage
// control first).
std::string PictureLine(std::string_view pictureName, std::string_view error);

}  // namespace vando
