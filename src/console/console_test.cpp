/*
 * Drives a Console over in-memory streams and compares the text that reaches the screen and the
 * printer character by character. Keys are scripted in advance as one string, so a question that
 * asks again simply takes the next line of it. Most cases pass a false terminal flag, which makes
 * the console echo answers, so the expected text shows question and answer together. The last part
 * puts a stream buffer of limited room behind the printer to play a full disk.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <streambuf>

namespace vando {
namespace {

// The console keeps references to the keyboard and screen streams and drains the screen in its
// destructor. It is therefore declared last: it is built after the streams and destroyed before
// them.
struct Fixture {
  explicit Fixture(const std::string& keys) : in(keys), con(in, screen, false) {
    con.AttachPrinter(&printer);
  }
  std::istringstream in;
  std::ostringstream screen, printer;
  Console con;
};

// The two devices differ only at code 1: the printer gets a form feed before "third", the screen
// just the next line. An empty string has no code at all and gives an empty line.
TEST(Console, CarriageControlOnScreenAndPrinter) {
  Fixture f("");
  for (Dev d : {Dev::Screen, Dev::Printer}) {
    f.con.Line(d, " first");
    f.con.Line(d, "0second");
    f.con.Line(d, "1third");
    f.con.Line(d, "");
    f.con.Line(d, "xfourth");  // unknown codes count as blank
  }
  EXPECT_EQ(f.screen.str(), "first\n\nsecond\nthird\n\nfourth\n");
  EXPECT_EQ(f.printer.str(), "first\n\nsecond\n\fthird\n\nfourth\n");
}

// A printer file that holds an earlier printout: the run's first line, of
// whatever code, starts a new page; the lines after it keep their codes.
TEST(Console, FirstPrinterLineOnANewPageAfterAnEarlierPrintout) {
  // The added page comes before the line's own control, so "0first" gives a form feed and then its
  // blank line. Code 1 already asks for a page and must not give two form feeds.
  struct Case { const char* first; const char* printed; } cases[] = {
      {" first", "\ffirst\nnext\n"},
      {"0first", "\f\nfirst\nnext\n"},
      {"1first", "\ffirst\nnext\n"},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream screen, printer;
    Console con(in, screen, false);
    con.AttachPrinter(&printer);
    con.PrinterNewPageFirst();
    // Written while the new page is still pending, to show that the page belongs to the printer
    // alone.
    con.Line(Dev::Screen, " on the screen");
    con.Line(Dev::Printer, c.first);
    con.Line(Dev::Printer, " next");
    EXPECT_EQ(printer.str(), c.printed) << c.first;
    EXPECT_EQ(screen.str(), "on the screen\n");
  }
}

// Text and then the end of input: the answer counts, its line is ended
// before the next question, and the end message stands on a line of its own.
TEST(Console, EndOfInputInTheMiddleOfATypedLine) {
  struct Case { bool terminal; const char* shown; } cases[] = {
      // The terminal itself shows what was typed.
      {true, "Name:  \nNext:  \nEnd of keyboard input.  Program ends.\n"},
      {false, "Name:  T3\nNext:  \nEnd of keyboard input.  Program ends.\n"},
  };
  // The input "T3" has no line end. The first read returns it as an answer, and only the second
  // read meets the end of input and throws.
  for (const auto& c : cases) {
    std::istringstream in("T3");
    std::ostringstream screen;
    Console con(in, screen, c.terminal);
    con.Ask(" Name:  ");
    EXPECT_EQ(con.ReadLine(), "T3");
    con.Ask(" Next:  ");
    EXPECT_THROW(con.ReadLine(), ProgramExit);
    EXPECT_EQ(screen.str(), std::string(c.shown) + "Stop - Program terminated.\n")
        << "terminal " << c.terminal;
  }
}

// While a line is open, the first character of the next write is text and not a code: "0B" shows
// its 0 and " C" its blank. Line() then closes the line, so the blank of " D" is a code again and
// disappears.
TEST(Console, AnOpenLineContinuesWithTheNextWriteItsFirstCharacterShown) {
  Fixture f("");
  f.con.Open(Dev::Screen, " A");
  f.con.Open(Dev::Screen, "0B");
  f.con.Line(Dev::Screen, " C");
  f.con.Line(Dev::Screen, " D");
  EXPECT_EQ(f.screen.str(), "A0B C\nD\n");
}

// The echo repeats the key as typed, a small y, while the caller gets the capital from the set.
TEST(Console, AnswersAreEchoedWhenTheKeyboardIsNotATerminal) {
  Fixture f("y\n");
  f.con.Ask(" Go on? (Y/N) ");
  EXPECT_EQ(AskLetter(f.con, "YN"), 'Y');
  f.con.Say(" next");
  EXPECT_EQ(f.screen.str(), "Go on? (Y/N) y\nnext\n");
}

// Only the first character counts: "yes" is Y, but " Y" is refused for its blank. In the last case
// the empty line and q are each refused before n is taken.
TEST(Console, LetterAnswers) {
  struct Case { const char* keys; char want; int refusals; } cases[] = {
      {"y\n", 'Y', 0},        {"yes\n", 'Y', 0},  {"N\n", 'N', 0},
      {" Y\nY\n", 'Y', 1},    {"\nq\nn\n", 'N', 2},
  };
  for (const auto& c : cases) {
    Fixture f(c.keys);
    EXPECT_EQ(AskLetter(f.con, "YN"), c.want) << c.keys;
    std::string s = f.screen.str();
    int n = 0;
    // Stepping one past the start of each match keeps find from returning the same refusal again.
    for (std::size_t at = 0; (at = s.find("IS NOT ONE OF YOUR CHOICES.  TRY AGAIN:  ", at)) !=
                             std::string::npos; ++at)
      ++n;
    EXPECT_EQ(n, c.refusals) << c.keys;
  }
  Fixture blank(" Y\nY\n");
  AskLetter(blank.con, "YN");
  EXPECT_NE(blank.screen.str().find("\n\" \" IS NOT ONE OF YOUR CHOICES.  TRY AGAIN:  Y\n"),
            std::string::npos);
  // A to J take positions 1 to 10, so Z is the 11th although letters are left out between them.
  EXPECT_EQ(LetterPos("ABCDEFGHIJZ", 'Z'), 11);
  EXPECT_EQ(LetterPos("YN", 'X'), 0);
}

TEST(Console, WholeNumbers) {
  struct Case { const char* keys; int want; const char* message; } cases[] = {
      {"\n", 7, nullptr},  // ENTER alone keeps the value
      {"42\n", 42, nullptr},
      {"1 000\n", 1000, nullptr},
      {"1,000\n12\n", 12, "VANDO WILL NOT ACCEPT A COMMA. PLEASE REENTER VALUE:  12\n"},
      {"2.5\n3\n", 3, "\nYOU ENTERED AN ILLEGAL CHARACTER.\nTRY AGAIN:  3\n"},
      {"--1\n-1\n", -1, "YOU ENTERED AN ILLEGAL CHARACTER."},
      {"0000000000000012\n", 1, nullptr},  // only 15 characters are read
  };
  for (const auto& c : cases) {
    Fixture f(c.keys);
    // The starting 7 is no answer in the table except for ENTER alone, so a value left unchanged
    // can be told from one that was read.
    int v = 7;
    ReadInt(f.con, v);
    EXPECT_EQ(v, c.want) << c.keys;
    // A null message means the screen is not checked for that case.
    if (c.message) {
      EXPECT_NE(f.screen.str().find(c.message), std::string::npos) << f.screen.str();
    }
  }
}

// Blanks inside a number are dropped, so "1 2.5" reads as 12.5. The starting -1 shows that a blank
// answer stores nothing.
TEST(Console, RealNumbers) {
  struct Case { const char* keys; float want; } cases[] = {
      {"\n", -1.0f},          {"25\n", 25.0f},          {"4.95\n", 4.95f},
      {"1.5E1\n", 15.0f},     {"123456789012\n", 1234567890.0f},  // first 10 only
      {"1 2.5\n", 12.5f},
  };
  for (const auto& c : cases) {
    Fixture f(c.keys);
    float v = -1.0f;
    ReadReal(f.con, v);
    EXPECT_FLOAT_EQ(v, c.want) << c.keys;
  }
  Fixture bad("x\n2\n");
  float v = 0;
  ReadReal(bad.con, v);
  EXPECT_FLOAT_EQ(v, 2.0f);
  // After a refused real the retry line is ended: the answer comes below it.
  EXPECT_EQ(bad.screen.str(), "x\n\nYOU ENTERED AN ILLEGAL CHARACTER.\nTRY AGAIN:  \n2\n");
}

// The first two calls are the opposite corners of the allowed range; each later call puts one
// value just outside it.
TEST(Console, CursorStatuses) {
  Fixture f("");
  EXPECT_EQ(f.con.SetCursor(1, 1, 0), 0);
  EXPECT_EQ(f.con.SetCursor(25, 80, 3), 0);
  EXPECT_EQ(f.con.SetCursor(26, 1, 0), 1);
  EXPECT_EQ(f.con.SetCursor(1, 81, 0), 1);
  EXPECT_EQ(f.con.SetCursor(0, 1, 0), 1);
  EXPECT_EQ(f.con.SetCursor(1, 1, 4), 2);
  EXPECT_EQ(f.con.SetCursor(1, 1, -1), 2);
}

TEST(Console, EndOfInputEndsTheProgramWithStatusOne) {
  Fixture f("");
  f.con.Ask(" Question? ");
  try {
    AskLetter(f.con, "YN");
    // Reached only if AskLetter returns; without it the test would pass when nothing is thrown.
    FAIL() << "returned without input";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(f.screen.str(),
            "Question? \nEnd of keyboard input.  Program ends.\nStop - Program terminated.\n");
}

// The 0 code gives the empty line before the message. The typed text is echoed but not handed
// back, since Pause returns nothing.
TEST(Console, PauseDiscardsTheAnswer) {
  Fixture f("anything\n");
  Pause(f.con, "0Press <ENTER> to continue:");
  EXPECT_EQ(f.screen.str(), "\nPress <ENTER> to continue:anything\n");
}

// A printer that takes `room` bytes and then fails as a full disk does.
class FullPrinter : public std::streambuf {
 public:
  explicit FullPrinter(std::size_t room) : room_(room) {}
  std::string taken;

 protected:
  // Takes as much of a block as still fits and returns that count. A count below n is how the
  // stream learns that the write failed, and errno carries the cause for the console's message.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    // The unsigned subtraction cannot wrap, because neither method lets the taken text grow beyond
    // the room.
    const auto fits = static_cast<std::streamsize>(std::min<std::size_t>(n, room_ - taken.size()));
    taken.append(s, static_cast<std::size_t>(fits));
    if (fits < n) errno = ENOSPC;
    return fits;
  }
  // No put area is set up, so a character written singly comes here and meets the same limit as a
  // block.
  int_type overflow(int_type c) override {
    if (taken.size() == room_) {
      errno = ENOSPC;
      return traits_type::eof();
    }
    taken += static_cast<char>(c);
    return c;
  }

 private:
  std::size_t room_;
};

// A printer write that fails is told once on the screen, before the next
// question (never on a question's line), and nothing more is printed; the
// screen goes on.
TEST(Console, FailedPrinterIsToldOnceAndTheScreenGoesOn) {
  std::istringstream in("Y\nN\n");
  std::ostringstream screen;
  Console con(in, screen, false);
  // The buffer and its stream are destroyed before the console, which is allowed because the
  // console's destructor drains only the screen.
  FullPrinter full(10);
  std::ostream printer(&full);
  con.AttachPrinter(&printer);
  // These are six bytes with the line end, which leaves four of the ten for the next line.
  con.Line(Dev::Printer, " 12345");
  EXPECT_FALSE(con.PrinterFailed());
  con.Line(Dev::Printer, " 67890");  // only "6789" fits
  con.Line(Dev::Screen, " report line");
  EXPECT_TRUE(con.PrinterFailed());
  EXPECT_TRUE(AskYesNo(con, " First question? "));
  con.Line(Dev::Printer, " more");
  EXPECT_FALSE(AskYesNo(con, " Second question? "));
  EXPECT_EQ(screen.str(),
            "report line\n"
            "The printer copy cannot be written to \"LPT1\": No space left on device.\n"
            "The run goes on on the screen only.\n"
            "First question? Y\nSecond question? N\n");
  // The part that fitted stays, and " more", sent after the failure, adds nothing.
  EXPECT_EQ(full.taken, "12345\n6789");
}

}  // namespace
}  // namespace vando
