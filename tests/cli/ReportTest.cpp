// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/Report.h"
#include "cli/StatusLine.h"

using namespace cli;
using nlohmann::json;

TEST(TextReports, InfoSetAndAdjust) {
  const protocol::DisplayBlock block{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  EXPECT_EQ(InfoText({"/dev/ttyUSB0", "S45i", 63, "white", "black", block}),
            "port      /dev/ttyUSB0\n"
            "model     S45i\n"
            "range     0..63, white..black\n"
            "contrast  42 (0x2A)\n"
            "block     2A 11 22 33 44 55 66 77 88 99\n");
  const protocol::DisplayBlock written{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  const session::SaveOutcome saved{session::SaveResult::Saved, session::SaveReason::None, written, written, {}};
  EXPECT_EQ(SetText({"/dev/ttyUSB0", "S45i", 42, saved}),
            "S45i on /dev/ttyUSB0: contrast 42 (0x2A), saved (read back from the phone)\n");
  EXPECT_NE(SetText({"p", "S45i", 7, std::nullopt}).find("not saved"), std::string::npos);
  const session::SaveOutcome refused{session::SaveResult::NotSaved, session::SaveReason::KeptOld,
                                     written, block, {}};
  EXPECT_EQ(SetText({"p", "S45i", 42, refused}),
            "S45i on p: contrast 42 (0x2A), shown; not saved: the phone refused the block and "
            "keeps contrast 0x2A\n");
  EXPECT_EQ(AdjustText({"p", "S45i", 40, 38}), "S45i on p: contrast 40 (0x28) shown, 38 (0x26) stored\n");
  EXPECT_EQ(AdjustText({"p", "S45i", std::nullopt, 38}), "S45i on p: contrast unknown shown, 38 (0x26) stored\n");
}

TEST(TextReports, ModelTextOfEightBitCharactersAndControls) {
  // The literal is split after \xE9 because a hex escape would swallow the following 4 and 5. The
  // length 6 is given because of the 00 byte, where a plain C string would end: M, E9, 4, 5, 00,
  // x. In the output E9 becomes the UTF-8 pair C3 A9, and 00 becomes the four visible characters
  // \x00.
  const PhoneReport phone{"p", std::string("M\xE9" "45\0x", 6), 63, "white", "black", {}};
  EXPECT_NE(InfoText(phone).find("model     M\xC3\xA9" "45\\x00x\n"), std::string::npos) << InfoText(phone);
  const PhoneReport silent{"p", "", 127, "blue", "white", {}};
  EXPECT_NE(InfoText(silent).find("model     (none)\n"), std::string::npos);
}

// Every command's object has every field; what is unknown is null.
TEST(JsonResult, OneSchemaForEveryOutcome) {
  RunResult info;
  info.command = "info";
  info.port = "COM7";
  info.model = "S55";
  info.maximum = 127;
  info.lowCaption = "blue";
  info.highCaption = "white";
  info.block = protocol::DisplayBlock{0x5A, 0, 1, 2, 3, 4, 5, 6, 7, 0xFF};
  const std::string text = JsonResult(info);
  ASSERT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one object on one line";
  EXPECT_EQ(json::parse(text), json::parse(R"({"schemaVersion":2,"command":"info","ok":true,"exitCode":0,
      "port":"COM7","model":"S55","range":{"min":0,"max":127},"captions":{"low":"blue","high":"white"},
      "shown":null,"shownHex":null,"stored":90,"storedHex":"0x5A","block":"5A0001020304050607FF",
      "saved":false,"save":null,"interrupt":null,"error":null})"));

  RunResult set = info;
  set.command = "set";
  set.shown = 0x30;
  set.block->at(0) = 0x30;
  set.save = session::SaveOutcome{session::SaveResult::Saved, session::SaveReason::None, *set.block,
                                  *set.block, {}};
  set.interrupt = "SIGTERM";
  set.exitCode = 7;
  set.error = "interrupted by SIGTERM after the value was saved";
  const json saved = json::parse(JsonResult(set));
  EXPECT_EQ(saved["ok"], false);
  EXPECT_EQ(saved["shown"], 48);
  EXPECT_EQ(saved["stored"], 48);
  EXPECT_EQ(saved["saved"], true);
  EXPECT_EQ(saved["save"], json::parse(R"({"result":"saved","reason":null,
      "written":"300001020304050607FF","holds":"300001020304050607FF",
      "message":"saved: the phone stores contrast 0x30"})"));
  EXPECT_EQ(saved["interrupt"], "SIGTERM");

  // A save the read-back did not confirm is no "saved", whatever went out.
  set.save->result = session::SaveResult::Unconfirmed;
  set.save->reason = session::SaveReason::NotReadBack;
  set.save->holds.reset();
  const json unconfirmed = json::parse(JsonResult(set));
  EXPECT_EQ(unconfirmed["saved"], false);
  EXPECT_EQ(unconfirmed["save"]["result"], "unconfirmed");
  EXPECT_EQ(unconfirmed["save"]["reason"], "notReadBack");
  EXPECT_EQ(unconfirmed["save"]["holds"], nullptr);
  EXPECT_EQ(saved["error"], json::parse(R"({"code":7,"kind":"interruptedAfterSave",
      "message":"interrupted by SIGTERM after the value was saved"})"));

  RunResult usage;
  usage.exitCode = 2;
  usage.error = "unknown command 'frobnicate'";
  EXPECT_EQ(json::parse(JsonResult(usage)), json::parse(R"({"schemaVersion":2,"command":null,"ok":false,
      "exitCode":2,"port":null,"model":null,"range":null,"captions":null,"shown":null,"shownHex":null,
      "stored":null,"storedHex":null,"block":null,"saved":false,"save":null,"interrupt":null,
      "error":{"code":2,"kind":"usage","message":"unknown command 'frobnicate'"}})"));

  // The phone's 8-bit model text as UTF-8, a 00 byte escaped as everywhere else.
  RunResult odd;
  odd.model = std::string("M\xE9" "45\0x", 6);
  EXPECT_EQ(json::parse(JsonResult(odd))["model"], "M\xC3\xA9" "45\\x00x");
}

TEST(JsonResult, EachExitCodeHasItsKind) {
  const struct {
    int code;
    const char* kind;
  } cases[] = {{1, "failure"},     {2, "usage"},        {3, "port"},
               {4, "noAnswer"},    {5, "bootRefused"},  {6, "blockNotRead"},
               {7, "interruptedAfterSave"}, {10, "phoneStopped"}, {11, "notEverySaved"}, {130, "interrupted"},
               {143, "interrupted"}};
  for (const auto& c : cases) EXPECT_EQ(ErrorKind(c.code), c.kind) << c.code;
}

TEST(PortsReport, EntriesAsTheListHasThemConsolesMarkedAndDetailsInJson) {
  // Covers an entry with a description, one with an empty description after the colon, and one
  // with no colon at all. The last two both give an empty "description", yet "entry" keeps the
  // text unchanged.
  const std::vector<std::string> entries{"/dev/ttyUSB0: FT232R USB UART", "/dev/ttyS0: 16550A", "COM5: ",
                                         "COM9"};
  const std::vector<std::string> consoles{"/dev/ttyS0"};
  // The console mark goes behind the whole entry, so the text before it is still the entry as
  // listed.
  EXPECT_EQ(PortsText(entries, consoles),
            "/dev/ttyUSB0: FT232R USB UART\n/dev/ttyS0: 16550A  (system console)\nCOM5: \nCOM9\n");
  // The details as one scan found them with the entries.
  const std::vector<PortDetails> details = DetailsOf(
      {{entries[0], {"0403", "6001", "A50285BI", "FTDI"}}, {entries[1], {}}}, consoles);
  // The scan covered just the first two of the four entries. Entries without details, and the one
  // whose details are empty, get null for each of the four fields.
  const json ports = json::parse(PortsJson(entries, details, consoles));
  EXPECT_EQ(ports["schemaVersion"], 2);
  EXPECT_EQ(ports["command"], "ports");
  EXPECT_EQ(ports["ports"], json::parse(R"([
      {"entry":"/dev/ttyUSB0: FT232R USB UART","device":"/dev/ttyUSB0","description":"FT232R USB UART",
       "vendorId":"0403","productId":"6001","serialNumber":"A50285BI","manufacturer":"FTDI","console":false},
      {"entry":"/dev/ttyS0: 16550A","device":"/dev/ttyS0","description":"16550A","vendorId":null,
       "productId":null,"serialNumber":null,"manufacturer":null,"console":true},
      {"entry":"COM5: ","device":"COM5","description":"","vendorId":null,"productId":null,
       "serialNumber":null,"manufacturer":null,"console":false},
      {"entry":"COM9","device":"COM9","description":"","vendorId":null,"productId":null,
       "serialNumber":null,"manufacturer":null,"console":false}])"));
  // With no ports the list is an empty array and not null, so a reader can loop over it without a
  // special case.
  EXPECT_EQ(json::parse(PortsJson({}, {}, {}))["ports"], json::array());
  // A description in another character set is replaced, not the end of the tool.
  EXPECT_NO_THROW(json::parse(PortsJson({"/dev/ttyUSB0: caf\xE9"}, {}, {})));
}

TEST(StatusLine, RewritesInPlaceOnATerminalOnly) {
  std::ostringstream terminal;
  StatusLine onTerminal(terminal, true);
  onTerminal.InPlace("waiting (9 s)");
  onTerminal.InPlace("waiting (10 s)");
  // The text before it has 14 characters and this one 5, so nine spaces must cover the rest. Then
  // "short" is written once more, which leaves the cursor right behind it.
  onTerminal.InPlace("short");
  // A whole line first ends the text in place with a newline, so "short" stays visible above it.
  onTerminal.Line("phone powered on");
  onTerminal.EndInPlace();  // nothing in place: no empty line
  EXPECT_EQ(terminal.str(),
            "\rwaiting (9 s)\rwaiting (10 s)\rshort         \rshort\nphone powered on\n");

  std::ostringstream log;
  // With false the in-place texts are dropped altogether, so no carriage returns reach a log.
  StatusLine toLog(log, false);
  toLog.InPlace("waiting (9 s)");
  toLog.Line("phone powered on");
  toLog.EndInPlace();
  EXPECT_EQ(log.str(), "phone powered on\n") << "a log gets whole lines only";
}
