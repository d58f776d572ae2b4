/*
 * Keeps a display in memory and carries out the drawing calls on it. SetScreen comes first,
 * because the kind of screen it sets decides the width, the columns and the colours that the other
 * calls check against. Writing goes through PutCell at the page's cursor, and lines and boxes go
 * through Line to Plot, while PutImage combines its pixels with the screen directly. On graphics
 * screens PutCell and PutImage also record which character was drawn where. CellDrawing reads
 * those records together with the pixels, so both must be cleared together.
 */
#include "guides/graphics.h"

#include <algorithm>
#include <cstdlib>

namespace vando {
namespace {

void Clear(Screen& s) {
  s.pixel.fill(0);
  for (auto& page : s.text)
    for (auto& row : page) row.fill(TextCell{});
  // Records left over from an earlier picture would make CellDrawing show characters that are no
  // longer there and hide new pixels under their glyphs.
  for (auto& row : s.drawnChar) row.fill(CellChar{});
  s.cursorRow.fill(0);
  s.cursorCol.fill(0);
}

int PageCount(int columns) { return columns == 40 ? 8 : 4; }

// A line's quotients may step one pixel past a clamped end; such pixels
// fall off the screen.
void Plot(Screen& s, int x, int y, int colour, bool exclusive) {
  if (x < 0 || x >= s.width() || y < 0 || y >= kScreenHeight) return;
  std::uint8_t& px = s.pixel[y * kScreenWidth + x];
  px = static_cast<std::uint8_t>(exclusive ? px ^ colour : colour);
}

// The page checks and colour checks that WriteText and WriteChar share.
int CheckWrite(const Screen& s, int page, int fg, int bg) {
  // A graphics screen has one cursor and a fixed background 0, so page and bg are not judged there
  // and may hold anything.
  if (!s.graphics() && (page < 0 || page >= PageCount(s.columns))) return 1;
  if (fg < 0 || fg > s.maxColour()) return 2;
  if (!s.graphics() && (bg < 0 || bg > 7)) return 3;
  return 0;
}

// One character at the page's cursor. On a graphics screen the cell takes
// the glyph in colour fg over background 0, or is combined with it by XOR.
void PutCell(Screen& s, int page, char c, int fg, int bg, bool exclusive) {
  const int row = s.graphics() ? s.cursorRow[0] : s.cursorRow[page];
  const int col = s.graphics() ? s.cursorCol[0] : s.cursorCol[page];
  if (!s.graphics()) {
    // On a text screen the XOR switch sets the blink bit instead. Colour 14 on background 1 with
    // the switch on gives 14 + 16 + 128 = 158.
    s.text[page][row][col] = {c, static_cast<std::uint8_t>(fg | 16 * bg | (exclusive ? 128 : 0))};
    return;
  }
  const unsigned char code = static_cast<unsigned char>(c);
  // FontGlyph covers codes 0 to 127, so higher codes borrow the blank's glyph, as does anything
  // written in colour 0.
  const auto& glyph = FontGlyph(fg == 0 || code > 127 ? ' ' : code);
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b) {
      const int colour = (glyph[r] & (0x80 >> b)) ? fg : 0;
      if (exclusive && colour == 0) continue;
      Plot(s, 8 * col + b, 8 * row + r, colour, exclusive);
    }
  // XOR with colour 0 changes no pixel, so the record of the character already in this cell has to
  // stay.
  if (exclusive && fg == 0) return;
  // Records use the 80-column grid on both graphics screens. On the 320-pixel screen the scale is
  // 2, so column index 5 is filed under 10 with its corner at x 80.
  const int scale = kScreenWidth / s.width();  // 640-pixel columns per pixel
  s.drawnChar[row][col * scale] = {fg == 0 ? ' ' : c, static_cast<std::int16_t>(8 * col * scale),
                                   static_cast<std::int16_t>(8 * row)};
}

void Advance(Screen& s, int page) {
  const int p = s.graphics() ? 0 : page;
  if (++s.cursorCol[p] < s.columns) return;
  s.cursorCol[p] = 0;
  // Past the last row the cursor returns to the top row; nothing scrolls.
  if (++s.cursorRow[p] >= kTextRows) s.cursorRow[p] = 0;
}

// q(a, b): the integer quotient truncated toward zero.
int Q(int a, int b) { return a / b; }

// Steps along the longer axis and visits each pixel once, which XOR relies on. DrawLine passes no
// negative coordinates, so the quotients at both ends have the same sign and the line meets both
// ends exactly. For the same reason, drawing from the other end gives the same pixels. From (3,0)
// to (0,5) the x values are 3, 3, 2, 2, 1, 0.
void Line(Screen& s, int x1, int y1, int x2, int y2, int colour, bool exclusive) {
  // A single point ends here too, so dx and dy are both non-zero further down and neither quotient
  // divides by zero.
  if (x1 == x2) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) Plot(s, x1, y, colour, exclusive);
    return;
  }
  if (y1 == y2) {
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) Plot(s, x, y1, colour, exclusive);
    return;
  }
  const int dx = x1 - x2, dy = y1 - y2;
  if (std::abs(dx) <= std::abs(dy)) {
    const int step = y2 > y1 ? 1 : -1;
    const int offset = x1 - Q(dx * y1, dy);
    for (int y = y1;; y += step) {
      Plot(s, Q(dx * y, dy) + offset, y, colour, exclusive);
      if (y == y2) break;
    }
  } else {
    const int step = x2 > x1 ? 1 : -1;
    const int offset = y1 - Q(dy * x1, dx);
    for (int x = x1;; x += step) {
      Plot(s, x, Q(dy * x, dx) + offset, colour, exclusive);
      if (x == x2) break;
    }
  }
}

}  // namespace

int SetScreen(Screen& s, int kind, int colourSwitch, int width, int page) {
  // The high-resolution screen ignores the remaining arguments, and asking for it again keeps the
  // picture.
  if (kind == kHighGraphics) {
    if (s.kind != kHighGraphics) {
      s.kind = kHighGraphics;
      s.columns = 80;
      Clear(s);
    }
    return 0;
  }
  // The colour switch is judged before the kind.
  if (colourSwitch != 0 && colourSwitch != 1) return 2;
  if (kind != kTextScreen && kind != kMediumGraphics) return 1;
  if (kind == kMediumGraphics) {
    if (s.kind != kMediumGraphics || s.colourSwitch != colourSwitch) {
      s.kind = kMediumGraphics;
      s.colourSwitch = colourSwitch;
      s.columns = 40;
      Clear(s);
    }
    return 0;
  }
  if (width != 40 && width != 80) return 3;
  // The page is judged by the columns in force before the call. Going from 40 to 80 columns
  // accepts page 7, while going from 80 to 40 refuses it.
  const int columnsBefore = s.columns;
  if (s.kind != kTextScreen || s.colourSwitch != colourSwitch || s.columns != width) {
    s.kind = kTextScreen;
    s.colourSwitch = colourSwitch;
    s.columns = width;
    s.page = 0;
    Clear(s);
  }
  // This check follows the switch, so status 4 can come back with the screen already changed,
  // cleared and showing page 0.
  if (page < 0 || page >= PageCount(columnsBefore)) return 4;
  s.page = page;
  return 0;
}

int SetCursor(Screen& s, int row, int col, int page) {
  // On a graphics screen page 0 is the sole page accepted here, although WriteText and WriteChar
  // ignore the page there.
  if (page < 0 || page >= (s.graphics() ? 1 : PageCount(s.columns))) return 2;
  if (row < 1 || row > kTextRows || col < 1 || col > s.columns) return 1;
  const int p = s.graphics() ? 0 : page;
  s.cursorRow[p] = row - 1;
  s.cursorCol[p] = col - 1;
  return 0;
}

int WriteText(Screen& s, int page, std::string_view text, int length, int fg, int bg,
              int xorSwitch) {
  if (!s.graphics() && (page < 0 || page >= PageCount(s.columns))) return 1;
  // An empty write succeeds before the colours are looked at, but after the page check.
  if (length <= 0) return 0;
  if (const int status = CheckWrite(s, page, fg, bg)) return status;
  for (int i = 0; i < length; ++i) {
    // Text shorter than length is filled up with blanks, and longer text is cut.
    const char c = i < static_cast<int>(text.size()) ? text[i] : ' ';
    PutCell(s, page, c, fg, bg, xorSwitch != 0);
    Advance(s, page);
  }
  return 0;
}

// The cursor stays put, so a second call writes over the same cell.
int WriteChar(Screen& s, int page, char c, int fg, int bg, int xorSwitch) {
  if (const int status = CheckWrite(s, page, fg, bg)) return status;
  PutCell(s, page, c, fg, bg, xorSwitch != 0);
  return 0;
}

int DrawLine(Screen& s, int x1, int y1, int x2, int y2, int colour, int shape, int xorSwitch) {
  if (!s.graphics()) return 1;
  const int xmax = s.width() - 1, ymax = kScreenHeight - 1;
  // Clamping moves an end point and may thereby change the slope; the line is not cut at the
  // screen edge.
  x1 = std::clamp(x1, 0, xmax);
  x2 = std::clamp(x2, 0, xmax);
  y1 = std::clamp(y1, 0, ymax);
  y2 = std::clamp(y2, 0, ymax);
  if (colour < 0 || colour > s.maxColour()) return 2;
  if (shape < 0 || shape > 2) return 3;
  const bool exclusive = xorSwitch != 0;
  if (shape == 0) {
    Line(s, x1, y1, x2, y2, colour, exclusive);
  } else if (shape == 1) {
    // Each corner of an ordinary box belongs to two of the four lines, so under XOR it is flipped
    // twice and keeps its old colour.
    Line(s, x1, y1, x2, y1, colour, exclusive);
    Line(s, x1, y2, x2, y2, colour, exclusive);
    Line(s, x1, y1, x1, y2, colour, exclusive);
    Line(s, x2, y1, x2, y2, colour, exclusive);
  } else {
    // Rows do not overlap, so filling the same box twice with XOR restores what was there.
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
      Line(s, x1, y, x2, y, colour, exclusive);
  }
  return 0;
}

// The checks come before the first change to image, so a failed call leaves its old contents in
// place.
int MakeCharImage(const Screen& s, int code, int colour, int scale, CharImage& image) {
  if (!s.graphics()) return 1;
  if (code < 0 || code > 127) return 2;
  if (colour < 0 || colour > s.maxColour()) return 3;
  if (scale < 1) return 4;
  const int bpp = s.bitsPerPixel();
  const int widthBits = 8 * scale * bpp, height = 8 * scale;
  const int rowBytes = (widthBits + 7) / 8;
  image.code = code;
  // Starting from zero bytes makes unset glyph pixels colour 0 and lets the loop build bytes with
  // OR. Scale 2 at one bit per pixel takes 4 + 2 * 16 = 36 bytes.
  image.bytes.assign(4 + static_cast<std::size_t>(rowBytes) * height, 0);
  image.bytes[0] = static_cast<std::uint8_t>(widthBits & 0xFF);
  image.bytes[1] = static_cast<std::uint8_t>(widthBits >> 8);
  image.bytes[2] = static_cast<std::uint8_t>(height & 0xFF);
  image.bytes[3] = static_cast<std::uint8_t>(height >> 8);
  const auto& glyph = FontGlyph(code);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 8 * scale; ++x) {
      // Each glyph pixel becomes a block of scale by scale pixels. At scale 3, x 3 to 5 all read
      // glyph column 1.
      if (!(glyph[y / scale] & (0x80 >> (x / scale)))) continue;
      // Pixels are packed from the highest bit, bpp bits each.
      const int bit = x * bpp;
      // With 2 bits per pixel, x = 5 starts at bit 10, which is byte 1 with a shift of 8 - 2 - 2 =
      // 4.
      const int shift = 8 - bpp - bit % 8;
      image.bytes[4 + y * rowBytes + bit / 8] |= static_cast<std::uint8_t>(colour << shift);
    }
  return 0;
}

int PutImage(Screen& s, int x, int y, const CharImage& image, int action) {
  if (!s.graphics()) return 1;
  if (action < 0 || action > 4) return 2;
  x = std::clamp(x, 0, s.width() - 1);
  y = std::clamp(y, 0, kScreenHeight - 1);
  if (image.bytes.size() < 4) return 0;
  // The image is unpacked at the current screen's depth, as it does not store its own. An 8-bit
  // row made in high resolution becomes 4 pixels on the medium screen.
  const int bpp = s.bitsPerPixel(), mask = (1 << bpp) - 1;
  const int widthBits = image.bytes[0] | image.bytes[1] << 8;
  const int height = image.bytes[2] | image.bytes[3] << 8;
  const int rowBytes = (widthBits + 7) / 8;
  // Never read past the buffer, whatever its header claims.
  const int rows = std::min<int>(height, rowBytes ? (image.bytes.size() - 4) / rowBytes : 0);
  for (int r = 0; r < rows && y + r < kScreenHeight; ++r)
    for (int c = 0; c < widthBits / bpp && x + c < s.width(); ++c) {
      const int bit = c * bpp;
      const int v = (image.bytes[4 + r * rowBytes + bit / 8] >> (8 - bpp - bit % 8)) & mask;
      std::uint8_t& px = s.pixel[(y + r) * kScreenWidth + x + c];
      // Background pixels take part as well: copying writes their 0, and AND clears the screen
      // beneath them.
      switch (action) {
        case 0: px = static_cast<std::uint8_t>(v); break;
        case 1: px = static_cast<std::uint8_t>(~v & mask); break;
        case 2: px = static_cast<std::uint8_t>(px ^ v); break;
        case 3: px = static_cast<std::uint8_t>(px | v); break;
        default: px = static_cast<std::uint8_t>(px & v); break;
      }
    }
  // The cell nearest the image's corner shows its character in text drawings.
  const int scale = kScreenWidth / s.width();
  // Adding 4 rounds to the nearest cell, so corner (35,19) in high resolution gives row 2, column
  // 4. From x 636 (in 640-pixel units) or y 196 on, the result lies off the grid and no character
  // is recorded.
  const int row = (y + 4) / 8, col = (x * scale + 4) / 8;
  if (image.code >= 0 && row < kTextRows && col < kTextCols)
    s.drawnChar[row][col] = {static_cast<char>(image.code), static_cast<std::int16_t>(x * scale),
                             static_cast<std::int16_t>(y)};
  return 0;
}

int TrimText(std::string& text, int length) {
  length = std::min<int>(length, text.size());
  if (length <= 0) return 0;
  const std::size_t first = text.find_first_not_of(' ');
  // A blank stretch is left unchanged.
  if (first == std::string::npos || static_cast<int>(first) >= length) return 0;
  // For "  ab  cd" with length 4, body is "ab", padded to "ab  ". The text becomes "ab    cd" and
  // the result is 2, as anything past length stays in place.
  std::string body = text.substr(first, length - first);
  body.resize(length, ' ');
  text.replace(0, length, body);
  return static_cast<int>(text.find_last_not_of(' ', length - 1)) + 1;
}

std::array<std::string, kTextRows> CellDrawing(const Screen& s) {
  // Works in 640-pixel columns for both graphics screens; a medium-resolution pixel is simply seen
  // twice across.
  const int scale = kScreenWidth / s.width();
  auto lit = [&](int x, int y) { return s.at(x / scale, y) != 0; };
  // Pixels of the characters in the cells are shown by the characters.
  std::vector<std::uint8_t> hidden(kScreenWidth * kScreenHeight, 0);
  // Glyphs are masked from their recorded corner, not from their cell, because an image may
  // straddle several cells.
  for (const auto& row : s.drawnChar)
    for (const CellChar& cc : row) {
      // Codes outside '!' to '~' are not shown as characters, so their pixels stay visible as
      // dots.
      if (cc.ch <= ' ' || cc.ch > '~') continue;
      const auto& glyph = FontGlyph(cc.ch);
      for (int r = 0; r < 8 && cc.y + r < kScreenHeight; ++r)
        for (int b = 0; b < 8 * scale && cc.x + b < kScreenWidth; ++b)
          if (glyph[r] & (0x80 >> (b / scale))) hidden[(cc.y + r) * kScreenWidth + cc.x + b] = 1;
    }
  std::array<std::string, kTextRows> out;
  for (int row = 0; row < kTextRows; ++row) {
    std::string& line = out[row];
    for (int col = 0; col < kTextCols; ++col) {
      const char ch = s.drawnChar[row][col].ch;
      if (ch > ' ' && ch <= '~') {
        line += ch;
        continue;
      }
      // Braille dots 1-2-3-7 run down the left column, 4-5-6-8 the right.
      static constexpr int kDot[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
      int bits = 0;
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j)
          for (int px = 0; px < 8; ++px) {
            // One dot stands for a block 4 pixels wide and 2 high, and a single lit, unhidden
            // pixel is enough to set it.
            const int x = 8 * col + 4 * i + px % 4, y = 8 * row + 2 * j + px / 4;
            if (lit(x, y) && !hidden[y * kScreenWidth + x]) bits |= kDot[i][j];
          }
      if (bits == 0) {
        line += ' ';
      } else {
        // This is the UTF-8 form of U+2800 + bits. Dots 1 and 4 give bits 0x09 and the bytes E2 A0
        // 89, which is U+2809.
        line += static_cast<char>(0xE2);
        line += static_cast<char>(0xA0 | bits >> 6);
        line += static_cast<char>(0x80 | (bits & 0x3F));
      }
    }
    // For an all-blank row the search returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
  }
  return out;
}

}  // namespace vando
