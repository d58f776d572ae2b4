// The small drawing layer under the stocking guides: a display held in
// memory that is a text screen (40 or 80 columns, with pages) or a 320 x 200
// four-colour or 640 x 200 two-colour graphics screen, and the operations
// that draw on it. Every operation answers with a status, 0 = done.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vando {

constexpr int kScreenWidth = 640;   // pixels of the high-resolution screen
constexpr int kScreenHeight = 200;  // pixels
constexpr int kTextRows = 25;
constexpr int kTextCols = 80;
constexpr int kTextPages = 8;

enum ScreenKind { kTextScreen = 0, kMediumGraphics = 1, kHighGraphics = 2 };

// The 8 rows of a character of the built-in font (codes 0..127), the
// leftmost pixel in the highest bit.
const std::array<std::uint8_t, 8>& FontGlyph(int code);

struct TextCell {
  char ch = ' ';
  std::uint8_t attr = 7;  // foreground | 16 x background | 128 blinking
};

// A character drawn on a graphics screen, remembered for the drawings of
// the screen in text cells. The pixel corner is in 640-pixel coordinates.
struct CellChar {
  char ch = ' ';
  std::int16_t x = 0, y = 0;
};

struct Screen {
  int kind = kTextScreen;
  int colourSwitch = 1;  // 1 colour, 0 monochrome or grey
  int columns = 80;      // text columns of the current screen
  int page = 0;          // displayed text page
  std::array<int, kTextPages> cursorRow{}, cursorCol{};  // 0-based, per page
  // Pixel colours row by row, kScreenWidth per row; the medium-resolution
  // screen uses the first 320 of each row.
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixel{};
  std::array<std::array<std::array<TextCell, kTextCols>, kTextRows>, kTextPages> text{};
  std::array<std::array<CellChar, kTextCols>, kTextRows> drawnChar{};

  int width() const { return kind == kMediumGraphics ? 320 : kScreenWidth; }
  bool graphics() const { return kind != kTextScreen; }
  int maxColour() const { return kind == kHighGraphics ? 1 : kind == kMediumGraphics ? 3 : 31; }
  int bitsPerPixel() const { return kind == kMediumGraphics ? 2 : 1; }
  std::uint8_t at(int x, int y) const { return pixel[y * kScreenWidth + x]; }
};

// A character image: two 16-bit words (width in bits, height in rows), then
// the rows of pixels, each padded to whole bytes. `code` keeps the
// character it shows, for the text drawings of the screen.
struct CharImage {
  std::vector<std::uint8_t> bytes;
  int code = -1;
};

// 1 kind not 0..2, 2 colour switch not 0 or 1, 3 width not 40 or 80,
// 4 page out of range. Switching the kind of screen clears it.
int SetScreen(Screen& s, int kind, int colourSwitch, int width, int page);
// Rows 1..25, columns 1..the screen's columns: 0 done, 1 bad row or
// column, 2 bad page.
int SetCursor(Screen& s, int row, int col, int page);
// 1 bad page, 2 bad foreground colour, 3 bad background colour.
int WriteText(Screen& s, int page, std::string_view text, int length, int fg, int bg,
              int xorSwitch);
int WriteChar(Screen& s, int page, char c, int fg, int bg, int xorSwitch);
// Shape 0 line, 1 box outline, 2 filled box. 1 not a graphics screen,
// 2 bad colour, 3 bad shape.
int DrawLine(Screen& s, int x1, int y1, int x2, int y2, int colour, int shape, int xorSwitch);
// 1 not a graphics screen, 2 code above 127, 3 bad colour, 4 scale below 1.
int MakeCharImage(const Screen& s, int code, int colour, int scale, CharImage& image);
// Actions 0 copy, 1 copy inverted, 2 XOR, 3 OR, 4 AND. 1 not a graphics
// screen, 2 bad action.
int PutImage(Screen& s, int x, int y, const CharImage& image, int action);
// Moves the first `length` characters left over their leading blanks;
// the result is the position of the last non-blank, 0 for a blank text.
int TrimText(std::string& text, int length);

// The graphics screen in 80 x 25 text cells: characters drawn on it as
// themselves, everything else as Unicode braille dots (2 x 4 per cell).
// Rows are UTF-8 without trailing blanks.
std::array<std::string, kTextRows> CellDrawing(const Screen& s);

}  // namespace vando
