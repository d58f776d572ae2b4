/*
 * Exercises the drawing layer with GoogleTest by drawing on screens in memory and inspecting
 * pixels, character records, cursors and statuses. Lit turns a screen into a set of coordinates,
 * which can be counted or compared with the set FormulaLine computes independently. Table-driven
 * tests that draw or set a mode build a new screen for each case, so no case sees another's
 * pixels. Elsewhere successive calls in a test build on the same screen, and their order matters.
 */
#include "guides/graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

namespace vando {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels alone take 128000 bytes, so the screen is kept on the heap; the caller owns it.
std::unique_ptr<Screen> HighRes() {
  auto s = std::make_unique<Screen>();
  SetScreen(*s, kHighGraphics, 1, 80, 0);
  return s;
}

// Records where a pixel is non-zero but not which colour it has.
Pixels Lit(const Screen& s) {
  Pixels lit;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.at(x, y)) lit.insert({x, y});
  return lit;
}

// The line rule written out again from its statement, in long arithmetic
// with an explicit truncation, to check DrawLine against.
Pixels FormulaLine(int x1, int y1, int x2, int y2) {
  // Double division is exact enough here: the operands are small integers, so a rounded quotient
  // cannot reach the next whole number before the cast truncates it.
  auto q = [](long a, long b) { return static_cast<long>(static_cast<double>(a) / b); };
  Pixels p;
  const long dx = x1 - x2, dy = y1 - y2;
  // One of the two loops runs once, so this covers horizontal and vertical lines as well as a
  // single point.
  if (dx == 0 || dy == 0) {
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
      for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) p.insert({x, y});
  } else if (std::labs(dx) <= std::labs(dy)) {
    // Counting n down from the distance gives one row more than the distance, so both ends are
    // included.
    for (long y = y1, n = std::labs(dy); n >= 0; --n, y += (y2 > y1 ? 1 : -1))
      p.insert({static_cast<int>(q(dx * y, dy) + (x1 - q(dx * y1, dy))), static_cast<int>(y)});
  } else {
    for (long x = x1, n = std::labs(dx); n >= 0; --n, x += (x2 > x1 ? 1 : -1))
      p.insert({static_cast<int>(x), static_cast<int>(q(dy * x, dx) + (y1 - q(dy * x1, dx)))});
  }
  return p;
}

TEST(DrawLine, TheChartsDiagonalPlotsOnePixelPerColumn) {
  // The line spans 565 columns and 160 rows, so it steps by column: 610 - 45 + 1 = 566 pixels.
  auto s = HighRes();
  EXPECT_EQ(DrawLine(*s, 45, 169, 610, 9, 1, 0, 1), 0);
  Pixels lit = Lit(*s);
  EXPECT_EQ(lit.size(), 566u);
  EXPECT_TRUE(lit.count({45, 169}));
  EXPECT_TRUE(lit.count({610, 9}));
  for (int x = 45; x <= 610; ++x) {
    int inColumn = 0;
    // High-resolution pixels are 0 or 1, so the sum is the number lit in the column.
    for (int y = 0; y < kScreenHeight; ++y) inColumn += s->at(x, y);
    EXPECT_EQ(inColumn, 1) << "x = " << x;
  }
}

TEST(DrawLine, FollowsTheTruncatingQuotientsForEverySlope) {
  // Several lines appear in both directions, and the 45-degree ones test the tie that goes to the
  // row-stepping branch. In the last case x changes from 320 to 321 only at y 198, where the
  // truncated y / 99 goes from 1 to 2.
  struct Case { int x1, y1, x2, y2; } cases[] = {
      {45, 169, 610, 9},  {610, 9, 45, 169}, {100, 20, 107, 180}, {107, 180, 100, 20},
      {10, 10, 300, 11},  {300, 11, 10, 10}, {3, 199, 5, 0},      {578, 90, 333, 126},
      {0, 0, 639, 199},   {50, 50, 60, 60},  {60, 40, 50, 50},    {200, 5, 200, 150},
      {7, 77, 400, 77},   {320, 100, 321, 199},
  };
  for (const Case& c : cases) {
    auto s = HighRes();
    DrawLine(*s, c.x1, c.y1, c.x2, c.y2, 1, 0, 0);
    EXPECT_EQ(Lit(*s), FormulaLine(c.x1, c.y1, c.x2, c.y2))
        << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST(DrawLine, CoordinatesBeyondTheScreenAreClampedNotCut) {
  auto beyond = HighRes(), clamped = HighRes();
  DrawLine(*beyond, 600, 10, 900, 150, 1, 0, 0);
  // Clamping turns 900 into 639 before the slope is worked out, so both calls draw the same line.
  DrawLine(*clamped, 600, 10, 639, 150, 1, 0, 0);
  EXPECT_EQ(Lit(*beyond), Lit(*clamped));
  EXPECT_TRUE(Lit(*beyond).count({639, 150}));
  auto negative = HighRes();
  // The ends become (0,0) and (30,199), clamped in both directions on both axes.
  DrawLine(*negative, -20, -5, 30, 250, 1, 0, 0);
  EXPECT_EQ(Lit(*negative), FormulaLine(0, 0, 30, 199));
}

TEST(DrawLine, BoxOutlineCornersAreInvertedTwiceAndASecondBoxErasesIt) {
  auto s = HighRes();
  DrawLine(*s, 45, 9, 610, 169, 1, 1, 1);
  for (auto [x, y] : {std::pair{45, 9}, {610, 9}, {45, 169}, {610, 169}})
    EXPECT_EQ(s->at(x, y), 0) << x << "," << y;
  EXPECT_EQ(s->at(46, 9), 1);
  EXPECT_EQ(s->at(45, 10), 1);
  EXPECT_EQ(s->at(610, 168), 1);
  // The sides are 566 columns and 161 rows long. Each loses its two corners, which leaves 1128 +
  // 318 = 1446 lit pixels.
  EXPECT_EQ(Lit(*s).size(), 2u * (566 - 2) + 2u * (161 - 2));
  // Naming the corners in the opposite order still flips the same pixels, so the outline
  // disappears.
  DrawLine(*s, 610, 169, 45, 9, 1, 1, 1);
  EXPECT_TRUE(Lit(*s).empty());
}

TEST(DrawLine, FilledBoxesPlainOverwriteAndStatuses) {
  auto s = HighRes();
  // Columns 10 to 12 by rows 10 to 11 make 6 pixels.
  DrawLine(*s, 10, 10, 12, 11, 1, 2, 0);
  EXPECT_EQ(Lit(*s).size(), 6u);
  DrawLine(*s, 10, 10, 12, 10, 1, 0, 0);  // without XOR a lit pixel stays lit
  EXPECT_EQ(Lit(*s).size(), 6u);
  // Without XOR, colour 0 erases: the three pixels of row 10 go and those of row 11 remain.
  DrawLine(*s, 10, 10, 12, 10, 0, 0, 0);
  EXPECT_EQ(Lit(*s).size(), 3u);
  EXPECT_EQ(DrawLine(*s, 0, 0, 1, 1, 2, 0, 0), 2);
  EXPECT_EQ(DrawLine(*s, 0, 0, 1, 1, 1, 3, 0), 3);
  // A default Screen is a text screen, so drawing is refused before the other arguments are
  // judged.
  Screen text;
  EXPECT_EQ(DrawLine(text, 0, 0, 1, 1, 1, 0, 0), 1);
}

TEST(SetScreen, KeepsTheShownPictureAndClearsOnASwitch) {
  auto s = HighRes();
  DrawLine(*s, 0, 0, 10, 0, 1, 0, 0);
  // The kind does not change, so the 11 pixels survive even though the other arguments would be
  // refused for a text screen.
  EXPECT_EQ(SetScreen(*s, kHighGraphics, 7, 0, 9), 0);  // any colour switch
  EXPECT_EQ(Lit(*s).size(), 11u);
  // Passing through the text screen is what clears the picture; the next call finds a different
  // kind and clears again.
  EXPECT_EQ(SetScreen(*s, kTextScreen, 1, 80, 0), 0);
  EXPECT_EQ(SetScreen(*s, kHighGraphics, 1, 80, 0), 0);
  EXPECT_TRUE(Lit(*s).empty());
}

TEST(SetScreen, Statuses) {
  // Rows with several bad values fix the order of the checks: kind 3 with colour switch 5 gives 2,
  // not 1. Page 4 fails because a new screen has 80 columns and so pages 0 to 3.
  struct Case { int kind, colour, width, page, want; } cases[] = {
      {3, 1, 80, 0, 1}, {-1, 1, 80, 0, 1}, {0, 2, 80, 0, 2}, {1, 5, 80, 0, 2},
      {0, 1, 60, 0, 3}, {0, 1, 80, 4, 4},  {0, 0, 80, 3, 0}, {1, 0, 0, 0, 0},
      {3, 5, 80, 0, 2}, {0, 2, 60, 9, 2},  {2, 5, 0, 9, 0},
  };
  for (const Case& c : cases) {
    Screen s;
    EXPECT_EQ(SetScreen(s, c.kind, c.colour, c.width, c.page), c.want)
        << c.kind << " " << c.colour << " " << c.width << " " << c.page;
  }
  // The page is judged by the columns the screen had when called.
  Screen s;
  SetScreen(s, kTextScreen, 1, 40, 0);
  EXPECT_EQ(SetScreen(s, kTextScreen, 1, 80, 7), 0);
  EXPECT_EQ(s.columns, 80);
  // The refusal does not undo the switch, as the next check on the columns shows.
  EXPECT_EQ(SetScreen(s, kTextScreen, 1, 40, 7), 4);
  EXPECT_EQ(s.columns, 40);
}

TEST(WriteText, FillsCellsAndMovesTheCursorAcrossRowEnds) {
  auto s = HighRes();
  // Column 33 is index 32, so the 14 characters fill indexes 32 to 45 and leave the cursor at 46.
  SetCursor(*s, 1, 33, 0);
  EXPECT_EQ(WriteText(*s, 0, "SHORTLEAF PINE", 14, 1, 0, 0), 0);
  EXPECT_EQ(s->drawnChar[0][32].ch, 'S');
  EXPECT_EQ(s->drawnChar[0][45].ch, 'E');
  EXPECT_EQ(s->cursorRow[0], 0);
  EXPECT_EQ(s->cursorCol[0], 46);  // column 47
  // A and B take the last two cells of the row, and C and D the first two of the next.
  SetCursor(*s, 3, 79, 0);
  WriteText(*s, 0, "ABCD", 4, 1, 0, 0);
  EXPECT_EQ(s->drawnChar[2][79].ch, 'B');
  EXPECT_EQ(s->drawnChar[3][1].ch, 'D');
  EXPECT_EQ(s->cursorRow[0], 3);
  EXPECT_EQ(s->cursorCol[0], 2);
  // Y fills the bottom right cell and the cursor wraps, so Z lands at the top left.
  SetCursor(*s, 25, 80, 0);
  WriteText(*s, 0, "YZ", 2, 1, 0, 0);
  EXPECT_EQ(s->drawnChar[0][0].ch, 'Z');
  EXPECT_EQ(s->cursorCol[0], 1);

  Screen text;
  SetScreen(text, kTextScreen, 1, 80, 0);
  // Page 1 is written while page 0 is displayed, since each text page has its own cursor and
  // cells.
  SetCursor(text, 2, 5, 1);
  EXPECT_EQ(WriteText(text, 1, "Hi", 2, 14, 1, 1), 0);
  EXPECT_EQ(text.text[1][1][5].ch, 'i');
  EXPECT_EQ(text.text[1][1][5].attr, 14 | 16 | 128);
  EXPECT_EQ(text.cursorCol[1], 6);
}

TEST(WriteText, GlyphPixelsColourZeroAndXor) {
  auto s = HighRes();
  const auto& glyph = FontGlyph('A');
  // Row 2, column 3 puts the top left pixel of the cell at (16,8).
  SetCursor(*s, 2, 3, 0);
  WriteChar(*s, 0, 'A', 1, 0, 0);
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b)
      EXPECT_EQ(s->at(16 + b, 8 + r), (glyph[r] >> (7 - b)) & 1) << r << "," << b;
  EXPECT_EQ(s->cursorCol[0], 2);  // WriteChar leaves the cursor
  // Drawing the same glyph again with XOR flips exactly its own pixels back to 0.
  WriteChar(*s, 0, 'A', 1, 0, 1);
  EXPECT_TRUE(Lit(*s).empty());
  // The line lies wholly inside the cell, so a blank written without XOR must remove all of it.
  DrawLine(*s, 16, 12, 23, 12, 1, 0, 0);
  WriteChar(*s, 0, 'A', 0, 0, 0);  // colour 0 writes a blank cell
  EXPECT_TRUE(Lit(*s).empty());
}

TEST(WriteText, Statuses) {
  // Page -1 with length 0 gives 1, but colour 99 with length 0 gives 0, because the length is
  // looked at between the page and the colours. On the graphics screen page 9 and background 9 are
  // ignored.
  struct Case { int kind, page, length, fg, bg, want; } cases[] = {
      {kTextScreen, 4, 1, 7, 0, 1},  {kTextScreen, -1, 0, 7, 0, 1}, {kTextScreen, 3, 0, 99, 0, 0},
      {kTextScreen, 0, 1, 32, 0, 2}, {kTextScreen, 0, 1, 7, 8, 3},  {kHighGraphics, 9, 1, 1, 9, 0},
      {kHighGraphics, 0, 1, 2, 0, 2}, {kMediumGraphics, 0, 1, 3, 0, 0}, {kMediumGraphics, 0, 1, 4, 0, 2},
  };
  for (const Case& c : cases) {
    Screen s;
    SetScreen(s, c.kind, 1, 80, 0);
    EXPECT_EQ(WriteText(s, c.page, "X", c.length, c.fg, c.bg, 0), c.want)
        << c.kind << " " << c.page << " " << c.length << " " << c.fg << " " << c.bg;
  }
}

TEST(TrimText, LeftJustifiesOverLeadingBlanks) {
  // The last case checks that only the first 4 characters move and that "  cd" keeps its place.
  struct Case { const char* in; int length; const char* out; int want; } cases[] = {
      {"       150", 10, "150       ", 3}, {"          ", 10, "          ", 0},
      {"  7 8", 0, "  7 8", 0},            {"  7 8", 5, "7 8  ", 3},
      {"abc", 3, "abc", 3},                {"  ab  cd", 4, "ab    cd", 2},
  };
  for (const Case& c : cases) {
    std::string t = c.in;
    EXPECT_EQ(TrimText(t, c.length), c.want) << '"' << c.in << '"';
    EXPECT_EQ(t, c.out) << '"' << c.in << '"';
  }
}

TEST(CharImages, HeaderStatusesAndScale) {
  auto s = HighRes();
  CharImage img;
  EXPECT_EQ(MakeCharImage(*s, '"', 1, 1, img), 0);
  ASSERT_EQ(img.bytes.size(), 4u + 8u);
  EXPECT_EQ(img.bytes[0] | img.bytes[1] << 8, 8);
  EXPECT_EQ(img.bytes[2] | img.bytes[3] << 8, 8);
  // At scale 1 and one bit per pixel the packed rows equal the font's own bytes.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(img.bytes[4 + r], FontGlyph('"')[r]);
  EXPECT_EQ(MakeCharImage(*s, '7', 1, 2, img), 0);
  EXPECT_EQ(img.bytes[0] | img.bytes[1] << 8, 16);
  // Sixteen rows of two bytes follow the header; the earlier contents of img are replaced, not
  // extended.
  EXPECT_EQ(img.bytes.size(), 4u + 2u * 16u);
  Screen medium;
  SetScreen(medium, kMediumGraphics, 1, 40, 0);
  EXPECT_EQ(MakeCharImage(medium, '7', 3, 1, img), 0);
  EXPECT_EQ(img.bytes[0] | img.bytes[1] << 8, 16);  // 8 pixels of 2 bits
  // One byte holds four 2-bit pixels, so 0xFF means that the four leftmost are all colour 3.
  EXPECT_EQ(img.bytes[4], 0xFF);                      // the 7's top bar, colour 3
  Screen text;
  // Each failing call has a single bad condition, so each status is tied to its own check.
  EXPECT_EQ(MakeCharImage(text, 'A', 1, 1, img), 1);
  EXPECT_EQ(MakeCharImage(*s, 128, 1, 1, img), 2);
  EXPECT_EQ(MakeCharImage(*s, 'A', 2, 1, img), 3);
  EXPECT_EQ(MakeCharImage(*s, 'A', 1, 0, img), 4);
  EXPECT_EQ(PutImage(text, 0, 0, img, 3), 1);
  EXPECT_EQ(PutImage(*s, 0, 0, img, 5), 2);
}

TEST(CharImages, EveryActionCombinesWithTheScreen) {
  // Column 0 of the '|' glyph is clear, column 2 set; lay both over 0 and 1.
  struct Case { int action; int onClear0, onClear1, onSet0, onSet1; } cases[] = {
      {0, 0, 0, 1, 1}, {1, 1, 1, 0, 0}, {2, 0, 1, 1, 0}, {3, 0, 1, 1, 1}, {4, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    auto s = HighRes();
    CharImage bar;
    MakeCharImage(*s, '|', 1, 1, bar);
    DrawLine(*s, 0, 101, 7, 101, 1, 0, 0);  // row 1 of the image lies on a lit row
    // The lit row decides the results: XOR turns a set pixel on it to 1 ^ 1 = 0, and AND keeps
    // only the set pixel on it.
    PutImage(*s, 0, 100, bar, c.action);
    EXPECT_EQ(s->at(0, 100), c.onClear0) << c.action;
    EXPECT_EQ(s->at(0, 101), c.onClear1) << c.action;
    EXPECT_EQ(s->at(2, 100), c.onSet0) << c.action;
    EXPECT_EQ(s->at(2, 101), c.onSet1) << c.action;
  }
}

TEST(CharImages, ImagesAreCutAtTheEdgesAndPlacedAfterClamping) {
  auto s = HighRes();
  CharImage block;
  // Scale 3 makes an image of 24 x 24 pixels. At (630,190) only 10 x 10 of them fit on the screen.
  MakeCharImage(*s, '#', 1, 3, block);
  EXPECT_EQ(PutImage(*s, 630, 190, block, 0), 0);
  EXPECT_EQ(PutImage(*s, 5000, -40, block, 3), 0);  // drawn at (639, 0)
  for (auto [x, y] : Lit(*s)) {
    // The second image is left with one column, x 639, and its 24 rows from the top.
    EXPECT_TRUE((x >= 630 && y >= 190) || (x == 639 && y < 24)) << x << "," << y;
  }
  // Without this check the loop above would also pass on an empty screen.
  EXPECT_FALSE(Lit(*s).empty());
}

TEST(CellDrawing, CharactersStayCharactersAndLinesBecomeBraille) {
  auto s = HighRes();
  SetCursor(*s, 1, 3, 0);
  WriteText(*s, 0, "OAK", 3, 1, 0, 0);
  // Pixel row 8 is the first row of the second text row, and x 0 to 15 spans two cells.
  DrawLine(*s, 0, 8, 15, 8, 1, 0, 1);  // top dot row of cells 1 and 2 of row 2
  CharImage seven;
  MakeCharImage(*s, '7', 1, 1, seven);
  // The glyph's box covers x 35 to 42 and y 19 to 26, which touches four cells. Its pixels must be
  // hidden in all of them, or braille dots would appear beside the 7 or in the row below.
  PutImage(*s, 35, 19, seven, 3);  // nearest cell: row 3, column 5
  auto rows = CellDrawing(*s);
  EXPECT_EQ(rows[0], "  OAK");
  EXPECT_EQ(rows[1], "\u2809\u2809");  // dots 1 and 4
  EXPECT_EQ(rows[2], "    7");
  EXPECT_EQ(rows[3], "");
}

}  // namespace
}  // namespace vando
