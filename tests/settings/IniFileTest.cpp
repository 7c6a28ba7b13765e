// SPDX-License-Identifier: GPL-3.0-or-later
// The profile text rules: finding a value, setting one without disturbing other bytes,
// and what counts as an integer.
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "CaseName.h"

using namespace std::string_literals;
using settings::ini::FindValue;
using settings::ini::ParseInteger;
using settings::ini::SetValue;
using settings_test::CaseName;

namespace {

// Checks the text rules of INI-style profiles on strings alone; no file is opened. Two tables pair
// an input text with the result demanded for it, one for looking a value up and one for setting
// it. A parameterized fixture hands one row at a time to a single test body, so a failing row is
// reported as a test of its own. Integer parsing is simpler and runs as loops over accepted and
// refused texts.
struct FindCase {
  // Becomes the test's name through CaseName, which turns blanks and punctuation into '_'. Names
  // in one table must still differ after that: "a b" and "a-b" both give a_b, and GoogleTest
  // refuses duplicate names.
  const char* name;
  // A std::string, because some rows contain a NUL. Such a row needs the s suffix on its literal;
  // without it the text would end at the first NUL and the row would test something shorter.
  std::string text;
  const char* section;
  const char* key;
  // nullopt means the key has no value, which is not the same as an empty one: "k=" gives "",
  // while a bare "k" gives nullopt.
  std::optional<std::string> expected;
};

// The first match decides, even when it has nothing to offer. In "[S]\na=1\n[s]\nk=2\n" both
// headers name the same section, the search stays in the first, and k is not found. Blanks go
// before one pair of matching quotes does, so the blanks inside k=" v " survive. A blank in front
// of a NUL also stays, as it is not at the line's end. When adding rows, mind that a hex escape
// swallows any hex digits that follow it.
const FindCase kFindCases[] = {
    {"plain CRLF", "[S]\r\nk=v\r\n", "S", "k", "v"},
    {"plain LF", "[S]\nk=v\n", "S", "k", "v"},
    {"no final line end", "[S]\nk=v", "S", "k", "v"},
    {"names ignore letter case", "[comport]\r\nAUTODETECT=0\r\n", "COMPort", "Autodetect", "0"},
    {"case folding is ASCII only", "[\xC4]\nk=v\n", "\xE4", "k", std::nullopt},
    {"key in another section", "[COM Port]\nAutodetect=0\n", "COMPort", "Autodetect",
     std::nullopt},
    {"a blank makes another section", "[COMPort]\nCOMPortNumber=COM4\n", "COM Port",
     "COMPortNumber", std::nullopt},
    {"blanks around names and value", "  [S]  \n \t k  =  v w \t\n", "S", "k", "v w"},
    {"blanks inside the brackets dropped", "[ S ]\nk=v\n[S]\nk=w\n", "S", "k", "v"},
    {"section name runs to the last ']'", "[S]x]\nk=v\n", "S]x", "k", "v"},
    {"empty value is present", "[S]\nk=\n", "S", "k", ""},
    {"blank value is present", "[S]\nk=   \n", "S", "k", ""},
    {"value holds '='", "[S]\nk=a=b\n", "S", "k", "a=b"},
    {"key without '=' has no value", "[S]\nk\n", "S", "k", std::nullopt},
    {"key without '=' hides a later one", "[S]\n k \nk=v\n", "S", "k", std::nullopt},
    {"other line without '=' hides nothing", "[S]\n;k\nk=v\n", "S", "k", "v"},
    {"entry before any section", "k=v\n[S]\n", "S", "k", std::nullopt},
    {"section ends at the next one", "[S]\n[T]\nk=v\n", "S", "k", std::nullopt},
    {"first of two sections counts", "[S]\na=1\n[s]\nk=2\n", "S", "k", std::nullopt},
    {"first of two keys counts", "[S]\nk=1\nK=2\n", "S", "k", "1"},
    {"'[' line without ']' is foreign", "[S]\n[broken\nk=v\n", "S", "k", "v"},
    {"'[' line without ']' is an entry", "[S]\n[k=v\n", "S", "[k", "v"},
    {"text after ']' ignored", "[S] ; note\nk=v\n", "S", "k", "v"},
    {"binary bytes elsewhere", "[S]\n\0\xFF\xFE=\x01\nk=v\n"s, "S", "k", "v"},
    {"value without matching quotes unchanged", "[S]\nk=\"COM1\" ;x\n", "S", "k", "\"COM1\" ;x"},
    {"double quotes go", "[S]\nk = \"5\" \n", "S", "k", "5"},
    {"single quotes go", "[S]\nk='COM3'\n", "S", "k", "COM3"},
    {"quoted blanks stay", "[S]\nk=\" v \"\n", "S", "k", " v "},
    {"only the outer quotes go", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
    {"empty quotes", "[S]\nk=\"\"\n", "S", "k", ""},
    {"a lone quote stays", "[S]\nk=\"\n", "S", "k", "\""},
    {"mixed quotes stay", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
    {"lone CR ends lines", "[S]\rk=v\ra=b\r", "S", "k", "v"},
    {"lone CR ends a section", "[T]\rk=1\r[S]\rk=v", "S", "k", "v"},
    {"LF then CR is two line ends", "[S]\n\rk=v\n\r", "S", "k", "v"},
    {"UTF-8 mark before the first section", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
    {"UTF-8 mark elsewhere is content", "[S]\n\xEF\xBB\xBFk=v\n", "S", "k", std::nullopt},
    {"^Z is a blank", "[S]\nk=v\x1A\x1A", "S", "k", "v"},
    {"NUL ends a value", "[S]\nk=v \0x\n"s, "S", "k", "v "},
    {"NUL ends a key", "[S]\nk\0junk=v\n"s, "S", "k", "v"},
    {"empty text", "", "S", "k", std::nullopt},
};

// Adds nothing to its base, but gives the lookup rows a suite name of their own.
class FindValueTest : public testing::TestWithParam<FindCase> {};

// Compares whole optionals, so a row expecting nullopt fails on an empty string and the other way
// round.
TEST_P(FindValueTest, FindsWhatTheProfileCallsFind) {
  const FindCase& c = GetParam();
  EXPECT_EQ(FindValue(c.text, c.section, c.key), c.expected);
}

// The lambda replaces GoogleTest's default numbering, so the first row runs under a name ending in
// /plain_CRLF instead of /0.
INSTANTIATE_TEST_SUITE_P(Cases, FindValueTest, testing::ValuesIn(kFindCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// One edit: the text before, the entry to set, and the full text that must come out.
struct SetCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  std::string value;
  // The complete text, not just the changed line, so a byte altered anywhere else fails the row
  // too.
  std::string after;
};

// New lines take the line end that is most frequent in the text: two LF against one CRLF gives LF,
// one of each gives CRLF, and so does a text without lines. A missing key goes after the section's
// last line that is not blank, a missing section at the end of the text. Values that lookup would
// strip get an extra pair of quotes: "x" is stored as ""x"", from which FindValue takes only the
// outer pair. A lone quote is no pair and needs none.
const SetCase kSetCases[] = {
    {"new file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
    // Lines end in lone CRs; a blank LF line follows the section's last entry: the new
    // entry ends in CRLF, or its CR would join that blank line away.
    {"lone CR before a blank LF line", "[S]\ra=1\rc=3\rb=2\n\n", "S", "k", "v",
     "[S]\ra=1\rc=3\rb=2\nk=v\r\n\n"},
    {"replace keeps other lines", "[S]\r\na=1\r\nk=1\r\nx=2\r\n", "S", "k", "9",
     "[S]\r\na=1\r\nk=9\r\nx=2\r\n"},
    {"replace keeps key spelling, drops blanks", "[s]\n  KEY = 1 \n", "S", "key", "0",
     "[s]\nKEY=0\n"},
    {"replace last line without line end", "[S]\nk=1", "S", "k", "2", "[S]\nk=2"},
    {"empty value", "[S]\nk=1\n", "S", "k", "", "[S]\nk=\n"},
    {"missing key before blank lines", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "S", "k", "v",
     "[S]\r\na=1\r\nk=v\r\n\r\n[T]\r\nb=2\r\n"},
    {"missing key after a trailing comment", "[S]\n;note\n\n[T]\n", "S", "k", "v",
     "[S]\n;note\nk=v\n\n[T]\n"},
    {"missing key under header on the last line", "x\n[S]", "S", "k", "v", "x\n[S]\nk=v\n"},
    {"missing key in the last section", "[S]\r\na=1", "S", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
    {"missing section at the end, LF kept", "[T]\nb=2\n", "S", "k", "v",
     "[T]\nb=2\n[S]\nk=v\n"},
    {"missing section after a last line without end", "[T]\r\nb=2", "S", "k", "v",
     "[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
    {"blank-only file keeps its lines", "\n\n", "S", "k", "v", "\n\n[S]\nk=v\n"},
    {"mostly LF gives LF", "a\nb\nc\r\n", "S", "k", "v", "a\nb\nc\r\n[S]\nk=v\n"},
    {"tie gives CRLF", "a\nb\r\n", "S", "k", "v", "a\nb\r\n[S]\r\nk=v\r\n"},
    {"first of two sections gets the key", "[S]\na=1\n[s]\nk=2\n", "S", "k", "v",
     "[S]\na=1\nk=v\n[s]\nk=2\n"},
    {"first of two keys is replaced", "[S]\nk=1\nk=2\n", "S", "k", "v", "[S]\nk=v\nk=2\n"},
    {"entry before any section untouched", "k=1\n", "S", "k", "v", "k=1\n[S]\nk=v\n"},
    {"value cut at a line break", "", "S", "k", "a\r\n[X]\r\ny=1", "[S]\r\nk=a\r\n"},
    {"UTF-8 mark kept", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", "2",
     "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
    {"new section after a lone UTF-8 mark", "\xEF\xBB\xBF", "S", "k", "v",
     "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
    {"lone CR lines keep their ends", "[S]\rk=1\ra=2\r", "S", "k", "3", "[S]\rk=3\ra=2\r"},
    {"mostly CR gives CR", "[T]\rb=2\r", "S", "k", "v", "[T]\rb=2\r[S]\rk=v\r"},
    {"key without '=' gets the value", "[S]\n K \nk=2\n", "S", "k", "v", "[S]\nK=v\nk=2\n"},
    {"quoted value keeps its quotes", "[S]\nk=1\n", "S", "k", "\"x\"", "[S]\nk=\"\"x\"\"\n"},
    {"value with blanks at its ends quoted", "[S]\nk=1\n", "S", "k", " COM1 ",
     "[S]\nk=\" COM1 \"\n"},
    {"lone quote as it is", "[S]\nk=1\n", "S", "k", "'", "[S]\nk='\n"},
    {"value cut at a NUL", "[S]\nk=1\n", "S", "k", "ab\0c"s, "[S]\nk=ab\n"},
    {"foreign bytes kept", "\0\xFF\r\n[S]\r\nk=1\r\n;\x01 c\n"s, "S", "k", "2",
     "\0\xFF\r\n[S]\r\nk=2\r\n;\x01 c\n"s},
};

class SetValueTest : public testing::TestWithParam<SetCase> {};

// SetValue returns the new text, which is compared byte for byte with the row's result.
TEST_P(SetValueTest, ChangesOnlyTheEntry) {
  const SetCase& c = GetParam();
  EXPECT_EQ(SetValue(c.before, c.section, c.key, c.value), c.after);
}

// The prefix Cases can be used again here because the fixture's name is part of the full test
// name.
INSTANTIATE_TEST_SUITE_P(Cases, SetValueTest, testing::ValuesIn(kSetCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// Covers signs, both spellings of the hex prefix and the two ends of the int range. A leading zero
// does not mean octal.
TEST(ParseIntegerTest, ReadsDecimalAndHex) {
  const struct {
    std::string text;
    int expected;
  } cases[] = {
      {"0", 0},        {"12", 12},           {"+7", 7},
      {"-40", -40},    {"007", 7},           {"0x20", 32},
      {"0X1f", 31},    {"0x0", 0},           {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},              {"0x7FFFFFFF", INT_MAX},
  };
  for (const auto& c : cases) {
    // An optional equals a plain int only if it holds that value, so a refused text fails here as
    // well.
    EXPECT_EQ(ParseInteger(c.text), c.expected) << '"' << c.text << '"';
  }
}

// Values just outside int must be refused, not wrapped: 2147483648 is INT_MAX + 1, and 0x80000000
// is the same number in hex. Blanks are refused too; trimming them is the work of FindValue, which
// runs on the line before.
TEST(ParseIntegerTest, RefusesWhatIsNoInteger) {
  const std::string cases[] = {
      "",    "abc",  "yes",  "12abc", " 12",  "12 ",        "1 2",         "+",
      "-",   "+-5",  "0x",   "0x-5",  "-0x20", "0xG",       "12.5",        "1e3",
      "1\0"s, "2147483648", "-2147483649", "0x80000000", "99999999999999999999",
  };
  for (const std::string& text : cases) {
    // The quotes in the message make leading and trailing blanks visible.
    EXPECT_EQ(ParseInteger(text), std::nullopt) << '"' << text << '"';
  }
}

}  // namespace
