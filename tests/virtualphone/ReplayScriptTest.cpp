// SPDX-License-Identifier: GPL-3.0-or-later
// The replay's script from a trace's lines: which bytes the program sends, what came back
// and how late, where the device went, and the traces it refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ReplayScript.h"

using std::chrono::milliseconds;

namespace {

const std::string kCliStart =
    R"({"t":0.3,"ns":5,"event":"start","format":1,"program":"phone-contrast-cli","version":"1.0.0","command":"info","port":"/dev/pts/4"})";
// The start of a trace taken on the phone's side, where the directions swap: the phone's read
// holds the program's bytes and becomes a step's expected frame, and its write holds the answer.
const std::string kPhoneStart =
    R"({"t":0,"ns":5,"event":"start","format":1,"program":"virtual-phone","version":"1.0.0","device":"/dev/pts/4"})";

// A program's write, and a read of `want` bytes that took `ms` and ended at `t`.
std::string Write(double t, const std::string& frame, const std::string& hex, bool ok = true) {
  // An empty frame name becomes a JSON null, without quotes. A failed write still lists its bytes
  // but counts 0 written; otherwise two hex digits make one byte, so 020AABA1 counts 4.
  return R"({"t":)" + std::to_string(t) + R"(,"event":"write","dir":"out","frame":)" +
         (frame.empty() ? std::string("null") : "\"" + frame + "\"") + R"(,"bytes":")" + hex +
         R"(","written":)" + std::to_string(ok ? hex.size() / 2 : 0) + R"(,"ms":0.05,"ok":)" +
         (ok ? "true" : "false") + "}";
}
std::string Read(double t, double ms, int want, const std::string& hex, bool ok = true) {
  // The read began at t minus ms: Read(220.5, 100.5, 2, "A0") began at 120. Fewer bytes than want
  // means the limit cut it short. The limitMs field stays 100 even for cases whose read took 200
  // or 1000 ms.
  return R"({"t":)" + std::to_string(t) + R"(,"event":"read","dir":"in","want":)" + std::to_string(want) +
         R"(,"limitMs":100,"intervalMs":0,"bytes":")" + hex + R"(","got":)" + std::to_string(hex.size() / 2) +
         R"(,"ms":)" + std::to_string(ms) + R"(,"ok":)" + (ok ? "true" : "false") + "}";
}
// The virtual phone's own record of a chunk.
std::string PhoneChunk(double t, const std::string& event, const std::string& hex) {
  return R"({"t":)" + std::to_string(t) + R"(,"ns":1,"event":")" + event + R"(","bytes":")" + hex + "\"}";
}

// A step as "EXPECT -> AFTER:ANSWER AFTER:ANSWER", the answer empty for silence.
std::string Text(const vphone::ReplayStep& step) {
  static const char digits[] = "0123456789ABCDEF";
  const auto hex = [](const vphone::Bytes& bytes) {
    std::string text;
    // The high half of the byte goes first: A5 gives digits[10], then digits[5].
    for (auto b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
  };
  std::string text = hex(step.expect) + " ->";
  // Times are whole milliseconds. The step's frame name is not in the text, so a wrong name would
  // not show up here; a test of its own checks it.
  for (const auto& chunk : step.answer) text += " " + std::to_string(chunk.after.count()) + ":" + hex(chunk.bytes);
  return text;
}

struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> steps;  // Text() of each
  // Counted from the last step's frame; empty when the trace never shows the device going. Zero is
  // a value of its own: with no steps at all, the device is gone from the start.
  std::optional<milliseconds> vanish;
  std::string error;  // when the trace is refused
};

TEST(ReplayScriptTest, StepsFromTraces) {
  // A full read is timed by its end: the boot block goes out at 230, its read ends at 330.7, so A5
  // comes after 100. A read cut by its limit is timed by its start: the probe at 120 and a read
  // begun at 120 give 0. For a failed read the device goes halfway between the last write and the
  // read's start: 200 and 300 give 50. An answer already due holds that back, to 100 in the case
  // after it. In the phone's own record the answer counts from the frame's last piece, 121 less
  // 21, and vanishing from the last frame, 450 less 300.
  const Case cases[] = {
      {"probes unheard, then the boot ROM; a ping the booting phone missed; a read cut by its limit",
       {kCliStart,
        R"({"t":8.8,"event":"open","device":"/dev/pts/4","ok":true})",
        R"({"t":9.0,"event":"purge","side":"receive"})",
        Write(10, "probe", "55"), Read(110.4, 100.4, 2, ""),
        R"({"t":110.5,"event":"status","text":"waiting for power on..."})",
        Write(120, "probe", "55"), Read(220.5, 100.5, 2, "A0"),
        Write(230, "boot block", "020AABA1"), Read(330.7, 0.06, 1, "A5"),
        Write(340, "ping", "02010314"), Read(1440, 1000, 5, ""),
        Write(1450, "ping", "02010314"), Read(1550.2, 0.1, 5, "02020014AA"),
        R"({"t":1551,"event":"close","device":"/dev/pts/4"})",
        R"({"t":1551.2,"event":"end","exitCode":0})"},
       {"55 ->", "55 -> 0:A0", "020AABA1 -> 100:A5", "02010314 ->", "02010314 -> 100:02020014AA"},
       std::nullopt,
       ""},
      {"an answer over two reads: the first cut by its limit, the second whole; never earlier than the first",
       {kCliStart, Write(0, "phone info", "0E010F07"), Read(300, 200, 16, "0E0D"),
        Read(300.5, 0.5, 14, "0307533435690000000000000000")},
       {"0E010F07 -> 100:0E0D 300:0307533435690000000000000000"},
       std::nullopt,
       ""},
      {"what came before the program wrote anything is not asked for, nor a write of nothing",
       {kCliStart, Read(100, 100, 2, "FF"), Write(110, "probe", "55"),
        R"({"t":111,"event":"write","dir":"out","frame":null,"bytes":"55","written":0,"ms":0.05,"ok":true})",
        Read(210, 100, 2, "A0")},
       {"55 -> 0:A0"},
       std::nullopt,
       ""},
      {"a read that fails: the device went between the write and the read",
       {kCliStart, Write(0, "read block", "14011514"), Write(200, "set contrast", "0502071030"),
        Read(400, 100, 5, "", false), Write(500, "exit service", "0E010F04")},
       {"14011514 ->", "0502071030 ->"},
       milliseconds(50),
       ""},
      {"a write that fails right after an answer came: gone no earlier than the answer",
       {kCliStart, Write(1000, "write block", "1410"), Read(1100, 0.1, 5, "1402161200"),
        Write(1100.6, "exit service", "0E010F04", false)},
       {"1410 -> 100:1402161200"},
       milliseconds(100),
       ""},
      {"the first write fails: gone from the start",
       {kCliStart, Write(10, "probe", "55", false)},
       {},
       milliseconds(0),
       ""},
      {"virtual-phone --record: a frame split over two reads is one step; its answer timed from the last",
       {kPhoneStart, R"({"t":0,"ns":5,"event":"stage","name":"waiting-for-probe"})",
        PhoneChunk(10, "read", "55"), PhoneChunk(10.2, "write", "A0"), PhoneChunk(20, "read", "0201"),
        PhoneChunk(21, "read", "0314"), PhoneChunk(121, "write", "02020014AA"), PhoneChunk(300, "read", "0E010F04"),
        R"({"t":450,"ns":9,"event":"stage","name":"vanished"})"},
       {"55 -> 0:A0", "02010314 -> 100:02020014AA", "0E010F04 ->"},
       milliseconds(150),
       ""},
      {"no trace: a line that is not JSON", {kCliStart, "{\"t\":1,"}, {}, std::nullopt, "line 2 is not a JSON object"},
      {"no trace: no start record", {Write(0, "probe", "55")}, {}, std::nullopt, "the first record is not a trace's start"},
      {"no trace: another format",
       {R"({"t":0,"event":"start","format":2,"program":"phone-contrast-cli"})"}, {}, std::nullopt,
       "the trace has a format this phone does not know"},
      {"no trace: bytes that are not hex", {kCliStart, Write(0, "probe", "5G")}, {}, std::nullopt,
       "line 2 has bytes that are not hex"},
      {"no trace: nothing was sent", {kCliStart, R"({"t":1,"event":"open","device":"x","ok":false})"}, {},
       std::nullopt, "the trace holds nothing the program sent"},
      {"no trace: an empty file", {"", " "}, {}, std::nullopt, "the trace is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = vphone::ReplayScriptFrom(c.lines);
    // Checked for the good traces too, whose expected error is the empty text.
    EXPECT_EQ(parsed.error, c.error);
    // A refused trace must give no script at all. Its steps and vanish time are not compared, so
    // those fields of the case mean nothing.
    if (!c.error.empty()) {
      EXPECT_FALSE(parsed.script);
      continue;
    }
    // The lines below reach into the script, so it has to exist. A failure here ends the whole
    // test, and the cases after it do not run.
    ASSERT_TRUE(parsed.script);
    std::vector<std::string> steps;
    for (const auto& step : parsed.script->steps) steps.push_back(Text(step));
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(parsed.script->vanishAfterLast, c.vanish);
  }
}

TEST(ReplayScriptTest, StepsKeepTheFrameNamesForWhatTheProgramSentWrong) {
  // The second write has a null frame in the trace, which must come out as an empty name and still
  // make a step.
  const auto parsed = vphone::ReplayScriptFrom({kCliStart, Write(0, "probe", "55"), Write(10, "", "99")});
  ASSERT_TRUE(parsed.script);
  ASSERT_EQ(parsed.script->steps.size(), 2u);
  EXPECT_EQ(parsed.script->steps[0].frame, "probe");
  EXPECT_EQ(parsed.script->steps[1].frame, "");
}

// Only a whole trace ends with its end record; one cut short (a full disk, a killed
// program) still plays, with a warning that it may not show how the run ended.
TEST(ReplayScriptTest, ATraceWithoutItsEndRecordPlaysWithAWarning) {
  const std::string end = R"({"t":20,"ns":9,"event":"end","exitCode":0})";
  const std::vector<std::string> cut{kCliStart, Write(0, "probe", "55"), Read(100, 100, 2, "A0")};
  // The two traces differ in the end record alone, so the warning can come from nothing else.
  std::vector<std::string> whole = cut;
  whole.push_back(end);
  const auto played = vphone::ReplayScriptFrom(whole);
  ASSERT_TRUE(played.script);
  EXPECT_EQ(played.warning, "");
  const auto warned = vphone::ReplayScriptFrom(cut);
  ASSERT_TRUE(warned.script);
  EXPECT_EQ(warned.warning, "the trace has no end record, so it was cut short; playing it as far as it goes");
  // The end record adds no step, and the cut trace loses none.
  EXPECT_EQ(warned.script->steps.size(), played.script->steps.size());
}

}  // namespace
