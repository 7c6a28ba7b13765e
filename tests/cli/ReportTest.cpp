#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/Report.h"
#include "cli/StatusLine.h"

using namespace cli;
using nlohmann::json;

TEST(InfoReport, SmallAndLargeRangePhones) {
  const protocol::DisplayBlock block{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  const PhoneReport small{"/dev/ttyUSB0", "S45i", 63, "white", "black", block};
  EXPECT_EQ(InfoReport(small, Format::Text),
            "port      /dev/ttyUSB0\n"
            "model     S45i\n"
            "range     0..63, white..black\n"
            "contrast  42 (0x2A)\n"
            "block     2A 11 22 33 44 55 66 77 88 99\n");
  const PhoneReport large{"COM7", "S55", 127, "blue", "white",
                          {0x5A, 0, 1, 2, 3, 4, 5, 6, 7, 0xFF}};
  const std::string text = InfoReport(large, Format::Json);
  ASSERT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one object on one line";
  EXPECT_EQ(json::parse(text), json::parse(R"({"port":"COM7","model":"S55",
      "range":{"min":0,"max":127},"captions":{"low":"blue","high":"white"},
      "contrast":90,"contrastHex":"0x5A","block":"5A0001020304050607FF"})"));
}

TEST(InfoReport, TheStoredContrastIsTheBlocksByteEvenAboveTheRange) {
  // The slider stops at 63; the phone stores 5A, and info tells what the phone stores.
  const PhoneReport phone{"p", "S45", 63, "white", "black", {0x5A}};
  EXPECT_EQ(json::parse(InfoReport(phone, Format::Json))["contrast"], 90);
}

TEST(InfoReport, ModelTextOfEightBitCharactersAndControls) {
  const PhoneReport phone{"p", std::string("M\xE9" "45\0x", 6), 63, "white", "black", {}};
  const std::string text = InfoReport(phone, Format::Text);
  EXPECT_NE(text.find("model     M\xC3\xA9" "45\\x00x\n"), std::string::npos) << text;
  EXPECT_EQ(json::parse(InfoReport(phone, Format::Json))["model"],
            std::string("M\xC3\xA9" "45\0x", 7));
  const PhoneReport silent{"p", "", 127, "blue", "white", {}};
  EXPECT_NE(InfoReport(silent, Format::Text).find("model     (none)\n"), std::string::npos);
}

TEST(SetAndAdjustReports, TextAndJson) {
  EXPECT_EQ(SetReportText({"/dev/ttyUSB0", "S45i", 42, true}, Format::Text),
            "S45i on /dev/ttyUSB0: contrast 42 (0x2A), saved\n");
  EXPECT_NE(SetReportText({"p", "S45i", 7, false}, Format::Text).find("not saved"), std::string::npos);
  EXPECT_EQ(json::parse(SetReportText({"p", "S55", 100, false}, Format::Json)),
            json::parse(R"({"port":"p","model":"S55","contrast":100,"contrastHex":"0x64","saved":false})"));

  EXPECT_EQ(AdjustReportText({"p", "S45i", 40, 38}, Format::Text),
            "S45i on p: contrast 40 (0x28) shown, 38 (0x26) stored\n");
  EXPECT_EQ(json::parse(AdjustReportText({"p", "S45i", std::nullopt, 38}, Format::Json)),
            json::parse(R"({"port":"p","model":"S45i","contrast":null,"contrastHex":null,
                            "stored":38,"storedHex":"0x26"})"));
}

TEST(PortsReport, EntriesAsTheListHasThemAndSplitForJson) {
  const std::vector<std::string> entries{"/dev/ttyUSB0: FT232R USB UART", "COM1: Serial0", "COM5: ",
                                         "COM9"};
  EXPECT_EQ(PortsReport(entries, Format::Text),
            "/dev/ttyUSB0: FT232R USB UART\nCOM1: Serial0\nCOM5: \nCOM9\n");
  EXPECT_EQ(json::parse(PortsReport(entries, Format::Json)), json::parse(R"({"ports":[
      {"entry":"/dev/ttyUSB0: FT232R USB UART","device":"/dev/ttyUSB0","description":"FT232R USB UART"},
      {"entry":"COM1: Serial0","device":"COM1","description":"Serial0"},
      {"entry":"COM5: ","device":"COM5","description":""},
      {"entry":"COM9","device":"COM9","description":""}]})"));
  EXPECT_EQ(PortsReport({}, Format::Json), "{\"ports\":[]}\n");
  // A description in another character set is replaced, not the end of the tool.
  EXPECT_NO_THROW(json::parse(PortsReport({"/dev/ttyUSB0: caf\xE9"}, Format::Json)));
}

TEST(StatusLine, RewritesInPlaceOnATerminalOnly) {
  std::ostringstream terminal;
  StatusLine onTerminal(terminal, true);
  onTerminal.InPlace("waiting (9 s)");
  onTerminal.InPlace("waiting (10 s)");
  onTerminal.InPlace("short");
  onTerminal.Line("phone powered on");
  onTerminal.EndInPlace();  // nothing in place: no empty line
  EXPECT_EQ(terminal.str(),
            "\rwaiting (9 s)\rwaiting (10 s)\rshort         \rshort\nphone powered on\n");

  std::ostringstream log;
  StatusLine toLog(log, false);
  toLog.InPlace("waiting (9 s)");
  toLog.Line("phone powered on");
  toLog.EndInPlace();
  EXPECT_EQ(log.str(), "phone powered on\n") << "a log gets whole lines only";
}
