// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "cli/Keys.h"

using namespace cli;

namespace {

// Checks how raw terminal bytes become keys and how keys become commands. Decoding takes whole
// keys off the front of a buffer and leaves a cut escape sequence in it for the next read. A lone
// ESC stays ambiguous at that stage, so a separate step turns it into a key once nothing has
// followed it.
KeyPress Ch(char c) { return {Key::Char, c}; }
KeyPress K(Key key) { return {key, 0}; }

}  // namespace

TEST(DecodeTerminalKeys, SplitsBytesIntoKeysAndKeepsACutSequence) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<KeyPress> keys;
    std::string left;  // waits for the next read
  } cases[] = {
      {"plain keys", "+-sq", {Ch('+'), Ch('-'), Ch('s'), Ch('q')}, ""},
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {K(Key::Up), K(Key::Down), K(Key::Right), K(Key::Left)}, ""},
      {"arrows in application mode", "\x1bOC\x1bOD", {K(Key::Right), K(Key::Left)}, ""},
      {"page keys", "\x1b[5~\x1b[6~", {K(Key::PageUp), K(Key::PageDown)}, ""},
      {"Enter as CR", "\r", {Ch('\r')}, ""},
      {"cut after ESC", "+\x1b", {Ch('+')}, "\x1b"},
      {"cut after ESC [", "\x1b[", {}, "\x1b["},
      {"cut inside parameters", "\x1b[5", {}, "\x1b[5"},
      {"cut after ESC O", "-\x1bO", {Ch('-')}, "\x1bO"},
      // Keys it does not know are dropped whole, not read as letters: F5 is ESC [ 1 5 ~,
      // Shift+Up ESC [ 1 ; 2 A; neither may save or quit.
      {"unknown sequences", "\x1b[15~\x1b[1;2A+", {Ch('+')}, ""},
      {"a lone ESC before a key", "\x1bs", {Ch('s')}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer is both input and output, hence the copy: the decoder removes what it has used.
    // For "+\x1b" it returns the plus key and leaves the ESC.
    std::string pending = c.bytes;
    EXPECT_EQ(DecodeTerminalKeys(pending), c.keys);
    EXPECT_EQ(pending, c.left);
  }
}

TEST(DecodeTerminalKeys, ASequenceSplitOverTwoReadsIsOneKey) {
  std::string pending = "\x1b[";
  EXPECT_TRUE(DecodeTerminalKeys(pending).empty());
  // The "C" completes ESC [ C, the right arrow. If the first call had dropped the two cut bytes,
  // it would now be read as a letter.
  pending += "C+";
  EXPECT_EQ(DecodeTerminalKeys(pending), (std::vector<KeyPress>{K(Key::Right), Ch('+')}));
  EXPECT_EQ(pending, "");
}

TEST(TakeLoneEscape, OnlyAnEscAloneIsTheKey) {
  const struct {
    std::string pending;
    bool escape;
    std::string left;
  } cases[] = {
      {"\x1b", true, ""},     {"\x1b[", false, "\x1b["}, {"\x1bO", false, "\x1bO"},
      {"", false, ""},       {"q", false, "q"},
  };
  // "\x1b[" may still grow into an arrow key, so it stays in the buffer and gives no key; "q" is
  // not touched either.
  for (const auto& c : cases) {
    std::string pending = c.pending;
    const auto key = TakeLoneEscape(pending);
    EXPECT_EQ(key.has_value(), c.escape) << c.pending.size();
    if (key) {
      // The returned key is checked by its effect: it must quit, whichever way it is represented.
      EXPECT_EQ(CommandFor(*key), (KeyCommand{KeyAction::Quit, 0}));
    }
    EXPECT_EQ(pending, c.left);
  }
}

TEST(CommandFor, EachKeyAsksWhatTheHelpLineSays) {
  // '=' counts as '+' and '_' as '-', so Shift does not matter on layouts that pair them. The
  // second member is the step for a move and 0 for the other actions. An unbound key gives None
  // and not an error.
  const struct {
    KeyPress key;
    KeyCommand command;
  } cases[] = {
      {K(Key::Right), {KeyAction::Move, 1}},   {K(Key::Up), {KeyAction::Move, 1}},
      {K(Key::Left), {KeyAction::Move, -1}},   {K(Key::Down), {KeyAction::Move, -1}},
      {K(Key::PageUp), {KeyAction::Move, 2}},  {K(Key::PageDown), {KeyAction::Move, -2}},
      {Ch('+'), {KeyAction::Move, 1}},         {Ch('='), {KeyAction::Move, 1}},
      {Ch('-'), {KeyAction::Move, -1}},        {Ch('_'), {KeyAction::Move, -1}},
      {Ch('s'), {KeyAction::Save, 0}},         {Ch('S'), {KeyAction::Save, 0}},
      {Ch('r'), {KeyAction::Reset, 0}},        {Ch('R'), {KeyAction::Reset, 0}},
      {Ch('q'), {KeyAction::Quit, 0}},         {Ch('Q'), {KeyAction::Quit, 0}},
      {Ch('\r'), {KeyAction::Quit, 0}},        {Ch('\n'), {KeyAction::Quit, 0}},
      {Ch('\x1b'), {KeyAction::Quit, 0}},
      {Ch('x'), {KeyAction::None, 0}},         {Ch(' '), {KeyAction::None, 0}},
      {Ch('\x03'), {KeyAction::None, 0}},
  };
  for (const auto& c : cases) {
    // Printed as numbers, because control characters such as ESC or CR would garble the failure
    // text.
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key.key) << " char "
                                    << static_cast<int>(c.key.ch));
    EXPECT_EQ(CommandFor(c.key), c.command);
  }
}
