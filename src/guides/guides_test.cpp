/*
 * Drives the stocking guide menu with scripted keys and compares what comes out on the screen
 * stream, on the printer stream and in the picture folder. A Rig holds one program run: a test
 * fills in history or trees, calls Run, then reads the streams and the folder. The key string must
 * hold a line for each question in the order asked, because a run that finds no more input ends
 * through ProgramExit and Run gives false. Charts are judged by decoding the saved PNG to grey
 * pixels, at chosen places or against a stored golden picture.
 */
#include "guides/guides.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "guides/picture.h"
#include "text/format.h"

namespace vando {
namespace {

namespace fs = std::filesystem;

// Cursor home, then erase the display: what ClearScreen is expected to send to the screen stream.
const std::string kClear = "\x1b[H\x1b[2J";

// A program over string streams, its pictures in a fresh folder.
struct Rig {
  // Members are built in the order of their declaration, so the streams exist before the console
  // that is given them, and the console before the program.
  explicit Rig(const std::string& keys) : in(keys), con(in, out, false), p(con) {
    con.AttachPrinter(&prn);
    std::string tmpl = (fs::temp_directory_path() / "vando-guides-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a string it may change, and each Rig
    // gets a folder of its own.
    folder = mkdtemp(tmpl.data());
    // A test may point pictureFolder elsewhere; folder stays the one the destructor removes.
    pictureFolder = folder;
    p.st.year = 2010;
  }
  ~Rig() { fs::remove_all(folder); }

  // Two points of cycle 0 (before and after a cut) and one of cycle 1.
  void KnownHistory() {
    // The arguments are cycle, basal area and trees per acre: 90 square feet on 600 trees. The
    // notes print the last two the other way round, as (TPA,BA).
    p.st.history.Append(0, 90, 600);
    p.st.history.Append(0, 60, 400);
    p.st.history.Append(1, 72, 380);
  }
  // Fills the next free row and raises NUMTRS; at() throws when the table is full. BATOT is left
  // alone, so a test that wants species shares sets it too.
  void Add(int grp, float ba, int stat = kLive) {
    TreeRecord& r = p.trees.row.at(p.trees.NUMTRS++);
    r.GRP = grp;
    r.BA = ba;
    r.STAT = stat;
  }
  // Runs the guides; false when the keys ran out.
  bool Run() {
    // ProgramExit is caught here so that running out of keys becomes a result the test can check.
    try {
      ShowStockingGuides(p, pictureFolder);
      return true;
    } catch (const ProgramExit&) {
      return false;
    }
  }
  std::vector<std::string> Pictures() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // The order of a directory listing is unspecified. Sorted, oak-guide-2010-2.png comes before
    // oak-guide-2010.png, since '-' sorts before '.'.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::istringstream in;
  std::ostringstream out, prn;
  Console con;
  Program p;
  fs::path folder, pictureFolder;
};

// The menu as the screen stream shows it: shares right-aligned in 10 characters and the answer
// echoed after the question. The carriage control character that begins the program's lines does
// not appear.
std::string Menu(int oak, int pine, const std::string& answer) {
  auto share = [](int v) {
    std::string s = std::to_string(v);
    return std::string(10 - s.size(), ' ') + s;
  };
  return kClear +
         "STOCKING GUIDES      SPECIES BA (IN %)\n"
         "---------------      -----------------\n"
         "\n"
         "1.  Oak              " + share(oak) + "\n"
         "2.  Shortleaf Pine   " + share(pine) + "\n"
         "3.  ** Return to Management Menu\n"
         "\n"
         "Enter a number from 1 TO 3:  " + answer + "\n";
}

// Carriage control 0 puts an empty line before its text, hence the blank lines above NOTE and
// LLMZ.
const std::string kNote =
    "\n"
    "NOTE:  Cycle numbers are used to locate current and previous\n"
    "stand conditions on the stocking guide.  Cycle 0 represents initial\n"
    "conditions.  Duplicated numbers indicate before and after cutting.\n"
    "\n"
    "LLMZ stands for lower level management zone (B-line).\n"
    "ULMZ stands for upper level management zone (A-line).\n"
    "\n";

// Counts occurrences that do not overlap. The text sought must not be empty, since the search
// moves on by its length.
std::size_t Count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// A picture decoded to one grey byte per pixel, 0 dark and 255 light.
struct Picture {
  png_uint_32 width = 0, height = 0;
  std::vector<png_byte> grey;
  // A screen pixel: both of its picture rows dark.
  bool Dark(int x, int y) const {
    // Screen row y is picture rows 2y and 2y + 1, so (98, 170) reads rows 340 and 341. A pixel
    // whose two rows differ is neither Dark nor Light, and an index beyond the buffer throws from
    // at().
    return grey.at(2 * y * width + x) == 0 && grey.at((2 * y + 1) * width + x) == 0;
  }
  bool Light(int x, int y) const {
    return grey.at(2 * y * width + x) == 255 && grey.at((2 * y + 1) * width + x) == 255;
  }
};

// A failure is added to the running test and does not stop it. When the file cannot be opened the
// result has width 0 and no pixels.
Picture Decode(const fs::path& file) {
  Picture pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    ADD_FAILURE() << "cannot read " << file << ": " << image.message;
    return pic;
  }
  // The format must be set between the two read calls: libpng converts the colour map to it, and
  // PNG_IMAGE_SIZE below depends on it for the buffer's size.
  image.format = PNG_FORMAT_GRAY;
  pic.width = image.width;
  pic.height = image.height;
  pic.grey.resize(PNG_IMAGE_SIZE(image));
  // Row stride 0 means tightly packed rows, which the index y * width + x relies on.
  if (!png_image_finish_read(&image, nullptr, pic.grey.data(), 0, nullptr))
    ADD_FAILURE() << "cannot decode " << file << ": " << image.message;
  return pic;
}

TEST(StockingGuides, OakChartDialogueOnAFileScreen) {
  // The keys answer the menu, the device question, the pause before the chart, the wait under it,
  // and the menu again.
  Rig r("1\n1\n\n\n3\n");
  r.KnownHistory();
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.out.str(), Menu(0, 0, "1") +
                             "\n"
                             "Enter (1) for screen or (2) for screen and printer:  1\n" +
                             kNote +
                             "Press <ENTER> to see stocking guide:\n" + kClear +
                             "Stocking guide picture: oak-guide-2010.png\n"
                             "PRESS ENTER TO CONTINUE:\n" +
                             Menu(0, 0, "3"));
  EXPECT_EQ(r.Pictures(), std::vector<std::string>{"oak-guide-2010.png"});
  // Device 1 must leave the printer untouched and the top-of-page note still to be shown.
  EXPECT_EQ(r.prn.str(), "");
  EXPECT_FALSE(r.p.marks.topNoteShown);
}

TEST(StockingGuides, SharesCountStandingOakAndShortleafPineOnly) {
  // Each tree is {GRP, BA, STAT}. Groups 20 and 28 count as oak, their neighbours 19 and 29 do
  // not. In the last case oak is 40 + 10 = 50 of 100, and pine is 25.5 of 100, shown rounded as
  // 26.
  struct Case { float batot; std::vector<std::array<float, 3>> trees; int oak, pine; } cases[] = {
      {0, {{24, 50, kLive}}, 0, 0},  // no live basal area: both 0
      {80, {{20, 30, kLive}, {28, 50, kLive}}, 100, 0},
      // 50 of 100 oak (a marked record counts, a cut one not), 25.5 pine.
      {100, {{24, 40, kLive}, {21, 10, 7}, {24, 99, kCut}, {2, 25.5f, kLive}, {19, 14.5f, kLive},
             {29, 10, kLive}, {2, 7, kDead}},
       50, 26},
  };
  for (const Case& c : cases) {
    // The menu prints the shares before it reads an answer, so leaving at once is enough to see
    // them.
    Rig r("3\n");
    r.p.st.BATOT = c.batot;
    for (const auto& t : c.trees) r.Add(static_cast<int>(t[0]), t[1], static_cast<int>(t[2]));
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(r.out.str(), Menu(c.oak, c.pine, "3")) << c.batot;
  }
}

TEST(StockingGuides, RefusedAnswersAndChoiceThreeReturnAtOnce) {
  const std::string retry = "This is not a valid entry - Please try again:  ";
  Rig menu("0\n4\n\n3\n");
  ASSERT_TRUE(menu.Run());
  EXPECT_EQ(menu.out.str(), Menu(0, 0, "0") + retry + "4\n" + retry + "\n" + retry + "3\n");
  EXPECT_TRUE(menu.Pictures().empty());
  // Nothing is left to read, so no key was skipped and the 3 was the last one needed.
  EXPECT_EQ(menu.in.peek(), EOF);

  // The first 2 picks pine. The device question then refuses 0, 3 and an empty line with its own
  // retry text, while 2x is turned down by the number reader with a different message before the 1
  // is taken.
  Rig device("2\n0\n3\n\n2x\n1\n\n\n3\n");
  ASSERT_TRUE(device.Run());
  const std::string s = device.out.str();
  EXPECT_NE(s.find("Enter (1) for screen or (2) for screen and printer:  0\n" + retry + "3\n" +
                   retry + "\n" + retry + "2x\n\nYOU ENTERED AN ILLEGAL CHARACTER.\nTRY AGAIN:  1\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(device.Pictures(), std::vector<std::string>{"pine-guide-2010.png"});
}

TEST(StockingGuides, PointsBeyondTheAxesAreNotedWithAnExtraPauseAndNotDrawn) {
  // Three empty lines instead of the usual two: the extra one answers the second pause, which
  // follows the out-of-range notes.
  Rig r("1\n1\n\n\n\n3\n");
  // The oak axes end at 1600 trees and 150 square feet, and going past either one is enough for a
  // note. This point is over in trees, the next in basal area.
  r.p.st.history.Append(0, 120, 1700);
  r.p.st.history.Append(1, 151, 500);
  r.p.st.history.Append(2, 150, 1600);  // on the corner of the axes: drawn
  r.p.st.history.Append(3, 1000, 49.6f);  // 1000. does not fit {F4.0}
  ASSERT_TRUE(r.Run());
  const std::string s = r.out.str();
  EXPECT_NE(s.find(kNote + "Press <ENTER> to see stocking guide:\n"
                           "\n"
                           "NOTE:  POINT  0 WITH (TPA,BA) = (1700.,120.) IS OUT OF RANGE.\n"
                           "IT WILL NOT APPEAR ON THIS STOCKING GUIDE.\n"
                           "\n"
                           "NOTE:  POINT  1 WITH (TPA,BA) = ( 500.,151.) IS OUT OF RANGE.\n"
                           "IT WILL NOT APPEAR ON THIS STOCKING GUIDE.\n"
                           "\n"
                           "NOTE:  POINT  3 WITH (TPA,BA) = (  50.,****) IS OUT OF RANGE.\n"
                           "IT WILL NOT APPEAR ON THIS STOCKING GUIDE.\n"
                           "Press <ENTER> to see stocking guide:\n" + kClear),
            std::string::npos)
      << s;
  // Three of the four points: the one exactly on both limits is not beyond them.
  EXPECT_EQ(Count(s, "OUT OF RANGE"), 3u);
  // With the printer the notes go there too, after the chart note.
  Rig printed("1\n2\n\n\n\n\n3\n");
  // Four empty lines follow the 2 here: for the top-of-page note, the two pauses and the wait
  // under the chart.
  printed.p.st.history.Append(0, 120, 1700);
  ASSERT_TRUE(printed.Run());
  EXPECT_NE(printed.prn.str().find("ULMZ stands for upper level management zone (A-line).\n"
                                   "\n"
                                   "\n"
                                   "NOTE:  POINT  0 WITH (TPA,BA) = (1700.,120.) IS OUT OF RANGE.\n"
                                   "IT WILL NOT APPEAR ON THIS STOCKING GUIDE.\n\f"),
            std::string::npos)
      << printed.prn.str();
  // Point 1 lies at x 222, height 191: above the top of the axis, no label.
  Picture pic = Decode(r.folder / "oak-guide-2010.png");
  // Row 9 is left out because the frame's top line crosses it. The other rows would show parts of
  // the label if it had been drawn.
  for (int y : {8, 10, 11, 12, 13, 14, 15})
    for (int x = 222; x < 230; ++x) EXPECT_TRUE(pic.Light(x, y)) << x << "," << y;
  // Point 2's label "2" hangs from (610, 9), the frame's corner, which is
  // inverted twice: that row shows the glyph's top row alone.
  const auto& two = FontGlyph('2');
  // The highest bit of a glyph row is its leftmost pixel, so b = 0 tests bit 7.
  for (int b = 0; b < 8; ++b) EXPECT_EQ(pic.Dark(610 + b, 9), ((two[0] >> (7 - b)) & 1) == 1) << b;
}

TEST(StockingGuides, PrinterCopyShowsTheTopOfPageNoteOnlyOnce) {
  // The first round takes three empty lines and the second two, because the top-of-page note waits
  // for Enter just once.
  Rig r("1\n2\n\n\n\n1\n2\n\n\n3\n");
  r.KnownHistory();
  ASSERT_TRUE(r.Run());
  const std::string s = r.out.str();
  EXPECT_EQ(Count(s, "If you wish to set top of page on printer, please do so now."), 1u);
  EXPECT_NE(s.find("screen and printer:  2\n" + kNote + kClear + "\n\n" + std::string(35, '*') +
                   "  NOTE  " + std::string(35, '*') + "\n"),
            std::string::npos)
      << s;
  EXPECT_TRUE(r.p.marks.topNoteShown);
  EXPECT_EQ(r.Pictures(),
            (std::vector<std::string>{"oak-guide-2010-2.png", "oak-guide-2010.png"}));

  // Each copy: the note, then the picture's name and the drawing between
  // two new-page lines.
  std::vector<std::string> lines;
  std::istringstream prn(r.prn.str());
  for (std::string line; std::getline(prn, line);) lines.push_back(line);
  // Stops the test here, before the slice of head.size() lines below could run past the end.
  ASSERT_GE(lines.size(), 16u);
  const std::vector<std::string> head = {
      "",
      "NOTE:  Cycle numbers are used to locate current and previous",
      "stand conditions on the stocking guide.  Cycle 0 represents initial",
      "conditions.  Duplicated numbers indicate before and after cutting.",
      "",
      "LLMZ stands for lower level management zone (B-line).",
      "ULMZ stands for upper level management zone (A-line).",
      "",
      "\f",
      "Stocking guide picture: oak-guide-2010.png",
      "",
      std::string(38, ' ') + "OAK",
  };
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
  // Two charts with a form feed before and after each.
  EXPECT_EQ(Count(r.prn.str(), "\f"), 4u);
  EXPECT_EQ(Count(r.prn.str(), "Stocking guide picture: oak-guide-2010-2.png\n"), 1u);
  // Finds the form feed that closes the first copy. The 15 characters before it are the axis title
  // and its line end, which shows that the empty rows below the title are not printed.
  const std::size_t end = r.prn.str().find("\f", r.prn.str().find("oak-guide-2010.png"));
  EXPECT_EQ(r.prn.str().substr(end - 15, 16), "TREES PER ACRE\n\f");
}

TEST(StockingGuides, NoTopOfPageNoteWhenAlreadyShownInThisRun) {
  // With the mark already set, two empty lines are enough even with the printer.
  Rig r("2\n2\n\n\n3\n");
  r.p.marks.topNoteShown = true;
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(Count(r.out.str(), "top of page"), 0u);
  EXPECT_NE(r.prn.str().find("Stocking guide picture: pine-guide-2010.png\n"), std::string::npos);
}

TEST(StockingGuides, PicturesNeverReplaceAnEarlierOne) {
  // With the plain name and -2 both taken, the next picture has to become -3.
  Rig r("2\n1\n\n\n3\n");
  { std::ofstream(r.folder / "pine-guide-2010.png") << "earlier"; }
  { std::ofstream(r.folder / "pine-guide-2010-2.png") << "earlier"; }
  ASSERT_TRUE(r.Run());
  EXPECT_NE(r.out.str().find("Stocking guide picture: pine-guide-2010-3.png\n"), std::string::npos);
  std::ifstream earlier(r.folder / "pine-guide-2010.png");
  std::string text;
  earlier >> text;
  EXPECT_EQ(text, "earlier");

  Rig nowhere("1\n2\n\n\n\n3\n");
  // This folder does not exist, so saving fails. The run must still show the reason, wait for
  // Enter and go back to the menu, which is why Run is expected to be true.
  nowhere.pictureFolder /= "missing";
  ASSERT_TRUE(nowhere.Run());
  // With the system's reason, on the screen and the printer.
  EXPECT_NE(nowhere.out.str().find(kClear + "No picture of the stocking guide could be written: No such file or "
                                            "directory.\nPRESS ENTER TO CONTINUE:"),
            std::string::npos);
  EXPECT_NE(nowhere.prn.str().find("No picture of the stocking guide could be written: No such file or directory.\n\n"),
            std::string::npos);
}

TEST(StockingGuides, EndOfKeyboardInputAtTheChartEndsTheProgram) {
  // The last key answers the pause, so the wait under the chart is the question that meets the end
  // of input.
  Rig r("1\n1\n\n");
  EXPECT_FALSE(r.Run());
  EXPECT_NE(r.out.str().find("PRESS ENTER TO CONTINUE:\nEnd of keyboard input.  Program ends.\n"),
            std::string::npos);
}

TEST(StockingGuides, OnATerminalTheChartIsDrawnInTextCells) {
  Rig r("1\n1\n\n\n3\n");
  r.con.SetScreenIsTerminal(true);
  r.KnownHistory();
  ASSERT_TRUE(r.Run());
  const std::string s = r.out.str();
  // The menu clears the screen as well, so the search starts at the pause prompt. The colon keeps
  // it from stopping at "stocking guide." inside the note.
  const std::size_t start = s.find(kClear, s.find("stocking guide:")) + kClear.size();
  std::vector<std::string> rows;
  std::istringstream drawing(s.substr(start));
  // The drawing takes 24 lines and the prompt row is the 25th.
  for (std::string line; rows.size() < 25 && std::getline(drawing, line);) rows.push_back(line);
  EXPECT_EQ(rows[0], std::string(38, ' ') + "OAK");
  EXPECT_EQ(rows[23], std::string(32, ' ') + "TREES PER ACRE");
  // Tick labels at x - 16 for 0, 150, 300 trees: x 29, 82 and 135 fall in
  // cells 5, 11 and 18.
  EXPECT_EQ(rows[22].substr(0, 20), "    0     150    300");
  EXPECT_EQ(rows[1].substr(0, 5), "  150");  // the label at (16, 5)
  // The axis title has 16 characters running down from row 4 to row 19, so B is at index 3 and the
  // last E at index 18.
  EXPECT_EQ(rows[3][0], 'B');
  EXPECT_EQ(rows[18][0], 'E');
  // The name with its lead-in is 28 characters long; 26 blanks fill it to 54, so the prompt starts
  // in column 55.
  EXPECT_EQ(rows[24], "\x1b[25;1H Picture: oak-guide-2010.png" + std::string(26, ' ') +
                          "PRESS ENTER TO CONTINUE:\x1b[25;46H");
}

// The line editor types the answer where the cursor was set, column 46 of
// row 25, so it must take the 45 characters before that column as the
// question: from the end of the whole row it put the cursor at column 79,
// and three typed characters wrapped the row and scrolled the chart.
TEST(StockingGuides, OnATerminalTheChartAnswerStartsInColumn46) {
  // Hands out the answers in order and keeps the question text passed with each. The size of shown
  // doubles as the index of the next answer, and Read gives false once the answers are used up.
  struct Lines : LineSource {
    std::vector<std::string> shown;
    std::vector<std::string> answers{"1", "1", "", "abc", "3"};
    bool Read(Answer, std::string_view s, std::string& line) override {
      if (shown.size() == answers.size()) return false;
      line = answers[shown.size()];
      shown.emplace_back(s);
      return true;
    }
  } lines;
  Rig r("");
  r.con.SetScreenIsTerminal(true);
  r.con.AttachLineSource(&lines);
  ASSERT_TRUE(r.Run());
  ASSERT_EQ(lines.shown.size(), 5u);
  // Index 3 is the wait under the chart. The "abc" typed there is ignored, and the menu comes back
  // for the final 3.
  EXPECT_EQ(lines.shown[3], A(" Picture: oak-guide-2010.png", 45));
  EXPECT_EQ(lines.shown[2], "Press <ENTER> to see stocking guide:");
}

TEST(Pictures, EveryScreenPixelIsAWholeBlockOfTheSameGrey) {
  Rig r("");
  auto s = std::make_unique<Screen>();
  SetScreen(*s, kMediumGraphics, 1, 40, 0);
  // Both ends are the same point, so each line is a single pixel.
  for (int c = 1; c <= 3; ++c) DrawLine(*s, 10 * c, 50, 10 * c, 50, c, 0, 0);
  std::string error;
  ASSERT_EQ(SavePicture(*s, r.folder, "medium", error), "medium.png") << error;
  Picture pic = Decode(r.folder / "medium.png");
  ASSERT_EQ(pic.grey.size(), 640u * 400u);
  // Pixel (10c, 50) of the 320-pixel screen covers columns 20c and 20c + 1
  // of rows 100 and 101; colours 1..3 darken from 170 to 0.
  for (int c = 1; c <= 3; ++c)
    for (int dx : {0, 1})
      for (int dy : {0, 1}) EXPECT_EQ(pic.grey[(100 + dy) * 640 + 20 * c + dx], 255 - 85 * c) << c;
  // Three pixels of 2 by 2 make the 12 that are not light.
  EXPECT_EQ(std::count(pic.grey.begin(), pic.grey.end(), 255), 640 * 400 - 12);
}

// A hand-placed pixel of a chart: dark or light, and what lies there.
struct Px {
  int x, y;
  bool dark;
  const char* what;
};

// The checks hold on the golden picture of the known history, and the
// chart the keys draw must match it pixel for pixel.
void CheckGolden(const std::string& name, const std::string& keys,
                 std::initializer_list<Px> checks) {
  // The name has to be the one the run gives its own picture, guide stem and year 2010, because
  // the new file is looked up under it too.
  const fs::path golden = fs::path(VANDO_SOURCE_DIR) / "tests/pictures" / name;
  Picture g = Decode(golden);
  // The size is settled before pixels are read, so a missing or wrongly sized golden picture ends
  // the check instead of throwing from at().
  ASSERT_EQ(g.width, 640u);
  ASSERT_EQ(g.height, 400u);
  // Equality alone would pass if the golden picture and the drawing were wrong in the same way;
  // these places were worked out by hand.
  for (const Px& c : checks)
    EXPECT_TRUE(c.dark ? g.Dark(c.x, c.y) : g.Light(c.x, c.y))
        << c.what << " at " << c.x << "," << c.y;
  Rig r(keys);
  r.KnownHistory();
  ASSERT_TRUE(r.Run());
  Picture ours = Decode(r.folder / name);
  EXPECT_TRUE(ours.grey == g.grey) << "the chart differs from " << golden;
}

TEST(StockingGuides, GoldenOakPicture) {
  // Here x = T / (1600 / 565) + 45 and h = BA / (150 / 160) + 30. For 400 trees and 60 square feet
  // that is x 186 and h 94, so the label's top row is 199 - 94 = 105 and the check at row 108
  // falls inside it. Lines invert what they cross, so a pixel crossed twice is light again.
  CheckGolden("oak-guide-2010.png", "1\n1\n\n\n3\n", {
      {46, 9, true, "frame top"},           {610, 9, false, "frame corner, inverted twice"},
      {45, 9, true, "corner inverted twice, then the 150 tick"},
      {45, 100, true, "frame left"},        {610, 60, true, "frame right"},
      {98, 170, true, "150-tree tick"},     {98, 172, true, "150-tree tick end"},
      {98, 173, false, "below the tick"},   {575, 171, true, "1500-tree tick"},
      {42, 137, true, "30 sq ft tick"},     {45, 137, false, "tick over the frame, XOR"},
      {44, 169, true, "0 tick"},            {45, 169, false, "corner, two ticks"},
      {18, 5, true, "'1' of 150"},          {24, 5, true, "'5' of 150"},
      {33, 5, true, "'0' of 150"},          {305, 0, true, "'O' of the title"},
      {0, 24, true, "'B' of the axis"},     {581, 82, true, "'3' at A-line point 1"},
      {590, 79, true, "inch mark"},         {593, 79, true, "inch mark"},
      {584, 96, true, "'U' of ULMZ"},       {610, 95, true, "frame above the 'Z'"},
      {610, 97, false, "frame under the 'Z' cell"}, {612, 97, true, "'Z' of ULMZ"},
      {336, 134, true, "'L' of LLMZ"},      {400, 116, true, "3-inch diameter line"},
      {578, 90, false, "A-line vertex, two lines"}, {89, 27, false, "'1' of 14: blank corner"},
      {91, 27, true, "'1' of 14"},          {257, 76, true, "cycle 0, before the cut"},
      {186, 108, true, "cycle 0, after the cut"}, {181, 92, true, "cycle 1"},
  });
}

// Trees per acre on the pine chart: x = T / (1500 / 565) + 45, so 150 trees
// fall on 101.5, rounded half away to 102. Heights as on the oak chart.
TEST(StockingGuides, GoldenPinePicture) {
  // 600 trees give 226 + 45 = 271, and 90 square feet give height 126, so that label starts at row
  // 73.
  CheckGolden("pine-guide-2010.png", "2\n1\n\n\n3\n", {
      {257, 0, true, "'S' of the title"},  {102, 171, true, "150-tree tick"},
      {101, 171, false, "left of it"},     {215, 171, true, "450-tree tick"},
      {610, 171, true, "1500-tree tick"},  {87, 177, true, "'1' of 150 at x 86"},
      {271, 76, true, "cycle 0 at 600 trees, 90 sq ft"},
      {196, 108, true, "cycle 0 at 400 trees, 60 sq ft"},
      {190, 92, true, "cycle 1 at 380 trees, 72 sq ft"},
  });
}

}  // namespace
}  // namespace vando
