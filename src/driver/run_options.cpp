/*
 * Keeps the run options A to J and the user's diameter class limits: loads them from RUNOPT.DEF,
 * lets the user change them in a menu and writes them back. Valid holds the option ranges for both
 * the file check and the menu, so an option value the menu accepts can be read again by the next
 * run. RunOptionsMenu reads the file, loops over the menu until Z, then sets the classes in use
 * and rewrites the file. Bad input in the file ends the run, while a bad entry in the menu is
 * explained and asked for again.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <string>

#include "driver/screens.h"
#include "stand/atomic_file.h"
#include "stand/file_names.h"
#include "stand/printer_note.h"
#include "text/format.h"
#include "text/line_reader.h"

namespace vando {
namespace {

constexpr const char* kFile = "RUNOPT.DEF";

[[noreturn]] void Missing(Program& p) {
  p.con.Say(" Cannot find \"RUNOPT.DEF\".  Program ends.");
  FatalStop(p.con);
}

// `rule`, when given, goes on a line of its own, so that every line fits the screen.
[[noreturn]] void BadLine(Program& p, int line, const std::string& what,
                          const std::string& rule = "") {
  p.con.Say(std::string(" ERROR READING \"") + kFile + "\" AT LINE " + std::to_string(line) +
            ":");
  if (rule.empty()) {
    p.con.Say(" " + what + ".  Program ends.");
  } else {
    p.con.Say(" " + what + ";");
    p.con.Say(" " + rule + ".  Program ends.");
  }
  FatalStop(p.con);
}

// Writes the fixed columns that ReadRunOptionsFile expects: ten options of 7 columns, a count of
// 2, then limits of 7. A limit of 10000.0 fills its field, so neighbours can touch, as in
// "11.010000.0", and the line can be split by column but not by blanks.
void WriteRunOptionsFile(Program& p) {
  std::error_code ec;
  // With the error code, exists() returns false instead of throwing, so a path that cannot be
  // examined is reported as missing too.
  if (!std::filesystem::exists(kFile, ec)) Missing(p);
  RunOptions& o = p.opt;
  std::string s;
  for (int k = 0; k < 10; ++k) s += I(o.at(k), 7);
  s += "\n" + I(o.userCount, 2) + "\n";
  for (float v : o.userLimit) s += F(v, 7, 1);
  s += "\n";
  if (int err = WriteFileAtomically(kFile, s); err != 0) {
    p.con.Say(CannotRewrite(kFile, err));
    FatalStop(p.con);
  }
}

std::string Trimmed(float v) { return std::string(TrimRight(NumberToText(v))); }

// A limit is where the next class starts, so each upper end is shown 0.1 below it: limits 5.0,
// 11.0 and 10000.0 give 0 to 4.9, 5 to 10.9, and 11 and up. The loop stops before the last limit,
// which marks the open class.
std::string UserClassText(const RunOptions& o) {
  std::string text;
  float lower = 0.0f;
  for (int k = 1; k < o.userCount; ++k) {
    float upper = o.userLimit[k - 1] - 0.1f;
    text += " " + Trimmed(lower) + "-" + Trimmed(upper) + ",";
    lower = upper + 0.1f;
  }
  return text + " " + Trimmed(lower) + "+";
}

// A class limit holds one decimal; a typed or read value is cut to it.
float LimitAsHeld(float v) { return std::trunc((v + 0.00001f) * 10.0f) / 10.0f; }

struct OptionRule {
  const char* text;
  const char* message;  // lines separated by '\n'
  const char* rule;     // for a bad value in the option file
};

// Indexed by option number, 0 for A to 9 for J, in step with RunOptions::at and the cases of
// Valid. H has no text here because ShowMenu builds it from the species file's volume label.
const OptionRule kRules[10] = {
    {"Years in projection interval",
     "NUMBER OF YEARS IN PROJECTION CYCLE MUST BE BETWEEN 1 AND 10, AND LESS THAN THE NUMBER "
     "OF YEARS IN A GROWTH CYCLE.", "1 to 10 and not more than option B"},
    {"Years in growth cycle",
     "YEARS IN GROWTH CYCLE MUST BE GREATER THAN OR EQUAL TO THE NUMBER OF YEARS\n"
     "IN A PROJECTION INTERVAL.", "1 to 999 and not less than option A"},
    {"Number of cycles (for extra cycles add to this value)",
     "NUMBER OF CYCLES MUST BE GREATER THAN OR EQUAL TO 0.", "0 to 99"},
    {"Management: 0=off, 1=on", "MANAGEMENT SWITCH MUST BE 0 OR 1.", "0 or 1"},
    {"Economic evaluation: 0=off, 1=on", "ECONOMIC SWITCH MUST BE 0 OR 1.", "0 or 1"},
    {"Message level: 0=normal,other=debug", "THE MESSAGE LEVEL MUST BE 0 TO 10.", "0 to 10"},
    {"0=Only screen is used, 1=printer is used",
     "MUST BE 0 FOR SCREEN ONLY OR 1 FOR SCREEN AND PRINTER.", "0 or 1"},
    {nullptr, "VOLUME OPTION MUST BE 0,1, OR 2.", "0 to 2"},
    {"Diameter classes:", "DIAMETER CLASS OPTION MUST BE 0,1,2 OR 3.", "0 to 3"},
    {"1=Immediately end the program", "MUST BE 0 TO CONTINUE OR 1 TO QUIT.", "0 or 1"},
};

// Judges v as a new value of option k against the A and B already in o. These two bound each
// other: with A and B both 5, raising A to 8 is refused until B has been raised to at least 8.
bool Valid(const RunOptions& o, int k, int v) {
  switch (k) {
    case 0: return v >= 1 && v <= 10 && v <= o.B;
    case 1: return v >= 1 && v >= o.A && v <= kMaxCycleYears;
    case 2: return v >= 0 && v <= kMaxCycles;
    case 5: return v >= 0 && v <= 10;
    case 7: return v >= 0 && v <= 2;
    case 8: return v >= 0 && v <= 3;
    default: return v == 0 || v == 1;
  }
}

}  // namespace

// The file must hold what the menu could have stored: a hand-edited value
// outside an option's rule would reach the growth cycle and the reports.
void ReadRunOptionsFile(Program& p, const std::string& file) {
  // A named pipe would block the run, a device feed it without end.
  if (const std::string kind = NotAPlainFileLower(file); !kind.empty()) {
    p.con.Say(std::string(" Cannot read \"") + kFile + "\": it is " + kind +
              ", not a file.  Program ends.");
    FatalStop(p.con);
  }
  std::ifstream in(file);
  if (!in) Missing(p);
  std::string line[3];
  for (int k = 0; k < 3; ++k) {
    const LineRead got = ReadBoundedLine(in, line[k]);
    if (got == LineRead::TooLong)
      BadLine(p, k + 1, LineTooLongReason());
    if (got == LineRead::End) BadLine(p, k + 1, "the file has fewer than 3 lines");
  }
  RunOptions& o = p.opt;
  auto columns = [](int k) {
    return " in columns " + std::to_string(7 * k + 1) + "-" + std::to_string(7 * k + 7);
  };
  for (int k = 0; k < 10; ++k)
    if (!ParseIntField(Columns(line[0], 7 * k + 1, 7), o.at(k)))
      BadLine(p, 1, std::string("option ") + static_cast<char>('A' + k) + columns(k) +
                        " is not a whole number");
  // Each value against its own range first, so that the bad one of A and B
  // is named, then against each other.
  RunOptions apart;
  // The widest partners: B = 10 lets A take its whole range, and A = 1 does the same for B. With 5
  // and -1 in the file, A passes here and B is named.
  apart.A = 1;
  apart.B = 10;
  // The second pass uses the values read. A = 5 with B = 3 passes the first pass, then fails here
  // as option A, the lower k.
  for (const RunOptions* against : {&apart, &o})
    for (int k = 0; k < 10; ++k)
      if (!Valid(*against, k, o.at(k)))
          BadLine(p, 1, std::string("option ") + static_cast<char>('A' + k) + columns(k) +
                          " is " + std::to_string(o.at(k)),
                std::string("it must be ") + kRules[k].rule);
  if (!ParseIntField(Columns(line[1], 1, 2), o.userCount) || o.userCount < 1 ||
      o.userCount > kMaxClasses)
    BadLine(p, 2, "the class count in columns 1-2 must be 1 to 5");
  float lower = 0.0f;
  for (int k = 0; k < kMaxClasses; ++k) {
    float& v = o.userLimit[k];
    std::string field = "class limit " + std::to_string(k + 1) + columns(k);
    if (!ParseRealField(Columns(line[2], 7 * k + 1, 7), 1, v))
      BadLine(p, 3, field + " is not a number");
    // Held as the menu holds a typed limit, so that the rules judge the
    // value that is written back.
    v = LimitAsHeld(v);
    // Taken from the file again because v has been cut to one decimal by now; the message has to
    // quote what the user will find there.
    std::string text = Columns(line[2], 7 * k + 1, 7);
    // An all-blank field gives npos, which min turns into the full length, so erase empties the
    // text.
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    std::string found = " is \"" + text + "\"";
    // Applies to the unused slots as well, and the negated form also refuses a NaN.
    if (!(v >= 0.0f && v <= kOpenClass))
      BadLine(p, 3, field + found, "it must be 0.0 to 10000.0");
    // lower starts at 0.0, so a first limit of 0.0 is refused unless it is the last one in use,
    // which the next test handles.
    if (k + 1 < o.userCount && !(v > lower && v < kOpenClass))
      BadLine(p, 3, field + found, "the limits in use must rise and stay below 10000.0");
    if (k + 1 == o.userCount && v != kOpenClass)
      BadLine(p, 3, field + found, "the last limit in use must be 10000.0");
    lower = v;
  }
}

// Expects v already cut by ClassLimitAsHeld: a typed 0.05 arrives as 0.0 and is refused for the
// first class, which starts at 0.0.
std::string ClassLimitMessage(float lower, float v) {
  if (v <= lower) return "DBH CLASSES MUST BE ENTERED IN A STRICTLY INCREASING      ORDER.";
  // The open top class starts at 10000.0, and RUNOPT.DEF holds 7 columns.
  if (!(v < kOpenClass)) return "DBH CLASS LIMITS MUST BE LESS THAN 10000.0.";
  return "";
}

float ClassLimitAsHeld(float v) { return LimitAsHeld(v); }

std::string RunOptionMessage(const RunOptions& o, int k, int v) {
  if (Valid(o, k, v)) return "";
  std::string msg = kRules[k].message;
  // The field is one column wider than the largest value's digits, which supplies the blank after
  // THAN.
  if (k == 1 && v > kMaxCycleYears)
    msg += "\nYEARS IN GROWTH CYCLE MUST NOT BE MORE THAN" + I(kMaxCycleYears, 4) + ".";
  if (k == 2 && v > kMaxCycles)
    msg += "\nNUMBER OF CYCLES MUST NOT BE MORE THAN" + I(kMaxCycles, 3) + ".";
  return msg;
}

namespace {

std::string OptionLine(char letter, int value, const std::string& text) {
  return "   " + std::string(1, letter) + "   " + I(value, 6) + "     " + text;
}

void ShowMenu(Program& p) {
  Console& con = p.con;
  RunOptions& o = p.opt;
  con.ClearScreen();
  con.Say("1" + Rule('='));
  con.Say("     R U N    O P T I O N S");
  con.Say("");
  con.Say(" OPTION   VALUE   DESCRIPTION");
  con.Say(" " + Rule('='));
  for (int k = 0; k < 8; ++k) {
    std::string text = k == 7 ? "0=No volumes, 1=Volumes in INT. 1/4\", 2=Volumes in " +
                                    A(p.sp.volLabel, 8)
                              : kRules[k].text;
    con.Say(OptionLine(static_cast<char>('A' + k), o.at(k), text));
  }
  con.Say(OptionLine('I', o.I, kRules[8].text));
  const std::string indent(19, ' ');
  con.Say(" " + indent + "0=No diameter class breakouts");
  con.Say(" " + indent + "1=Three classes: 0-4.9, 5.0-10.9, 11.0+");
  con.Say(" " + indent + "2=Five classes: 0-2.9, 3.0-4.9, 5.0-10.9, 11.0-16.9, 17.0+");
  con.Say(" " + indent + "3=User set to:" + UserClassText(o));
  con.Say("");
  con.Say(OptionLine('J', o.J, kRules[9].text));
  con.Say("");
  con.Ask("   Type option letter or type Z to continue:  ");
}

// count is the number of the class being entered, so its limit goes in slot count - 1. Entering
// 5.0 and 11.0 and then nothing leaves count at 3, with the open class in slot 2; entering nothing
// at all gives one open class. Slots past count keep their old values.
void DefineUserClasses(Program& p) {
  Console& con = p.con;
  RunOptions& o = p.opt;
  StandState& st = p.st;
  int count = 1;
  con.ClearScreen();
  con.Say("1Before continuing, you must define the diameter class limits");
  con.Say(" that you will be using (up to a maximum of" + I(kMaxClasses, 3) + " classes).");
  con.Say("");
  con.Say(" Enter the upper diameter limit for each class and press <ENTER>.");
  con.Say(" Press <ENTER> again when you have entered the last limit.");
  con.Say("");
  float lower = 0.0f;
  for (;;) {
    con.Ask(" " + F(lower, 4, 1) + " - ");
    // -1 stands for an empty entry, so typing -1 ends the list too.
    float v = -1.0f;
    ReadReal(con, v);
    if (v == -1.0f) break;
    v = LimitAsHeld(v);
    if (const std::string msg = ClassLimitMessage(lower, v); !msg.empty()) {
      con.Say(" " + msg);
      con.Say(" PLEASE REENTER THE UPPER LIMIT.");
      continue;
    }
    lower = v + 0.1f;
    st.classLimit[count - 1] = v;
    o.userLimit[count - 1] = v;
    ++count;
    // Reached after one limit fewer than the maximum, because the last slot is needed for the open
    // class.
    if (count == kMaxClasses) {
      con.Say(" Limit reached.  Last limit automatically SET TO" + F(v, 5, 1) + "+.");
      break;
    }
  }
  st.classLimit[count - 1] = kOpenClass;
  o.userLimit[count - 1] = kOpenClass;
  o.userCount = count;
  Pause(con, "0Press <ENTER> for run option menu:");
}

}  // namespace

// NCLASS tells how many slots count: the default case sets slot 0 alone and leaves older limits in
// the others. The fixed limits are class starts, so 5.0 and 11.0 here are the menu's 0-4.9,
// 5.0-10.9 and 11.0+.
void SetClassesInUse(Program& p) {
  StandState& st = p.st;
  static const float kThree[] = {5.0f, 11.0f, kOpenClass};
  static const float kFive[] = {3.0f, 5.0f, 11.0f, 17.0f, kOpenClass};
  switch (p.opt.I) {
    case 1:
      st.NCLASS = 3;
      std::copy(kThree, kThree + 3, st.classLimit.begin());
      break;
    case 2:
      st.NCLASS = 5;
      std::copy(kFive, kFive + 5, st.classLimit.begin());
      break;
    case 3:
      st.NCLASS = p.opt.userCount;
      st.classLimit = p.opt.userLimit;
      break;
    default:
      st.NCLASS = 1;
      st.classLimit[0] = kOpenClass;
  }
}


void RunOptionsMenu(Program& p) {
  Console& con = p.con;
  ReadRunOptionsFile(p);
  for (;;) {
    ShowMenu(p);
    char letter = AskLetter(con, "ABCDEFGHIJZ");
    if (letter == 'Z') break;
    int k = LetterPos("ABCDEFGHIJ", letter) - 1;
    con.Ask(std::string("   Enter new value for option \"") + letter + "\":  ");
    // -1 lies outside the range of each option, so an entry that leaves v unset is refused rather
    // than stored.
    int v = -1;
    ReadInt(con, v);
    if (const std::string msg = RunOptionMessage(p.opt, k, v); !msg.empty()) {
      // The first line of a message gets the control character '0', which sets it off with a blank
      // line; the rest get ' '. at becomes npos after the last piece and ends the loop.
      char cc = '0';
      for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t nl = msg.find('\n', at);
        con.Say(cc + msg.substr(at, nl == std::string::npos ? nl : nl - at));
        cc = ' ';
        at = nl == std::string::npos ? nl : nl + 1;
      }
      Pause(con, " Press <ENTER> to continue:");
      continue;
    }
    p.opt.at(k) = v;
    // ClosingScreen does not return, so the file is not rewritten and changes made in this menu
    // are not kept there.
    if (letter == 'J' && v == 1) {
      if (p.opt.G == 1) con.Line(Dev::Printer, "1");
      ClosingScreen(p);
    }
    if (letter == 'I' && v == 3) DefineUserClasses(p);
  }
  if (p.opt.G == 1) TopOfPageNoteOnce(p);
  SetClassesInUse(p);
  WriteRunOptionsFile(p);
}

}  // namespace vando
