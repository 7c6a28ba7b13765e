// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's arithmetic: a wrong parse or percentile would print wrong figures that
// look right.
#include <gtest/gtest.h>

#include <sstream>

#include "Figures.h"
#include "PhoneLog.h"

namespace bench {
namespace {

PhoneLog Parse(const std::string& text) {
  std::istringstream in(text);
  auto log = ParsePhoneLog(in);
  EXPECT_TRUE(log) << text;
  return log.value_or(PhoneLog{});
}

constexpr Nanos kMs = 1000000;

// One record of the phone's trace, for the fixtures below that are about the arithmetic:
// "rx" is what the phone read, "tx" what it wrote.
std::string Line(Nanos ns, const std::string& dir, const std::string& hex) {
  const std::string event = dir == "rx" ? R"("read","dir":"in")" : R"("write","dir":"out")";
  return R"({"t":0,"ns":)" + std::to_string(ns) + R"(,"event":)" + event + R"(,"bytes":")" + hex + "\"}\n";
}

// "10 rx 55\n20 tx A0\n": one record a line.
PhoneLog ParseChunks(const std::string& chunks) {
  std::istringstream in(chunks);
  std::string text;
  Nanos ns = 0;
  std::string dir, hex;
  while (in >> ns >> dir >> hex) text += Line(ns, dir, hex);
  return Parse(text);
}

TEST(PhoneLogTest, ReadsChunksStagesAndRejectsOtherLines) {
  const PhoneLog log = Parse(
      R"({"t":0,"ns":100,"event":"start","format":1,"program":"virtual-phone","device":"/dev/pts/3"})" "\n"
      R"({"t":0,"ns":100,"event":"stage","name":"off"})" "\n"
      R"({"t":0,"ns":200,"event":"read","dir":"in","frame":"probe","bytes":"55","got":1})" "\n"
      "\n"
      R"({"t":0,"ns":300,"event":"write","dir":"out","bytes":"a0","written":1})" "\n"
      R"({"t":0,"ns":400,"event":"read","dir":"in","frame":null,"bytes":"6801FF","got":3})" "\n");
  ASSERT_EQ(log.received.size(), 4u);
  EXPECT_EQ(log.received[1].byte, 0x68);
  EXPECT_EQ(log.received[3].byte, 0xFF);
  EXPECT_EQ(log.received[3].time, 400) << "a chunk's bytes share its time";
  EXPECT_EQ(FirstTime(log.sent, 0xA0), 300);
  EXPECT_EQ(StageTime(log, "off"), 100);
  EXPECT_FALSE(StageTime(log, "service-mode"));

  for (const char* bad : {R"({"ns":1,"event":"read","bytes":"5"})", R"({"ns":1,"event":"read","bytes":"5G"})",
                          R"({"ns":1,"event":"read"})", R"({"ns":1,"event":"write","bytes":""})",
                          R"({"event":"read","bytes":"55"})", R"({"ns":"1","event":"read","bytes":"55"})",
                          R"({"ns":1,"event":"stage"})", "1 rx 55", R"({"ns":1,"event":"read","bytes":"55")"}) {
    std::istringstream in(bad);
    EXPECT_FALSE(ParsePhoneLog(in)) << bad;
  }
}

TEST(PhoneLogTest, FindsWholeFramesByTheirLastByte) {
  // A contrast frame split over two chunks, one whose value is 05, and one before `from`.
  const PhoneLog log = ParseChunks(
      "10 rx 050207102A\n"
      "20 rx 0502\n"
      "30 rx 071030\n"
      "40 rx 0502071005\n"
      "50 rx 0502071006\n");
  const auto arrivals = ContrastArrivals(log.received, 20);
  ASSERT_EQ(arrivals.size(), 3u);
  EXPECT_EQ(arrivals[0].time, 30);
  EXPECT_EQ(arrivals[0].value, 0x30);
  EXPECT_EQ(arrivals[1].value, 0x05);
  EXPECT_EQ(arrivals[2].time, 50);
  EXPECT_EQ(arrivals[2].value, 0x06);

  const Byte ping[] = {0x02, 0x01, 0x03, 0x14};
  const PhoneLog pings = ParseChunks("1 rx 0201\n2 rx 0314020103\n3 rx 14\n4 rx 02010314\n");
  EXPECT_EQ(Occurrences(pings.received, ping, 0, 3), (std::vector<Nanos>{2, 3}));
  EXPECT_EQ(CountWithin(pings.received, 2, 3), 6);
}

TEST(FiguresTest, SpreadOfSamples) {
  struct Case {
    std::vector<double> values;
    double median, p95, min, max;
  };
  std::vector<double> thirty;
  for (int i = 30; i >= 1; --i) thirty.push_back(i);
  const Case cases[] = {
      {{}, 0, 0, 0, 0},
      {{7}, 7, 7, 7, 7},
      {{3, 1, 2}, 2, 3, 1, 3},
      {{4, 1, 3, 2}, 2.5, 4, 1, 4},
      {thirty, 15.5, 29, 1, 30},  // nearest rank: the 29th of 30 (28.5 rounded up)
  };
  for (const auto& c : cases) {
    const Spread s = Summarise(c.values);
    EXPECT_EQ(s.count, c.values.size());
    EXPECT_DOUBLE_EQ(s.median, c.median);
    EXPECT_DOUBLE_EQ(s.p95, c.p95);
    EXPECT_DOUBLE_EQ(s.min, c.min);
    EXPECT_DOUBLE_EQ(s.max, c.max);
  }
  EXPECT_NEAR(WireMs(576), 110.0, 1e-9) << "11 bits a byte at 57600 baud";
}

TEST(FiguresTest, StartFloorFromTheLine) {
  // A0; boot block (3 bytes here) and A5; a ping the booting phone missed; a ping
  // answered; the identification's ping and phone info; a block read with a short reply.
  const PhoneLog log = ParseChunks(
      "1000 tx A0\n"
      "1100 rx 01AAAA\n"
      "1101 tx A5\n"
      "1200 rx 02010314\n"
      "2300 rx 02010314\n"
      "2301 tx 02020014AA\n"
      "2400 rx 02010314\n"
      "2401 tx 02020014AA\n"
      "2500 rx 0E010F07\n"
      "2501 tx 0E0D0307533435690000000000000000\n"
      "2600 rx 14081C148F1300000A0082\n"
      "2601 tx 140C18142A112233445566778899AA\n");
  const StartTraffic toModel = CountStartTraffic(log, 1000, 2599);
  EXPECT_EQ(toModel.pings, 3);
  EXPECT_EQ(toModel.pingsAnswered, 2);
  EXPECT_EQ(toModel.phoneInfos, 1);
  EXPECT_EQ(toModel.blockReads, 0);
  EXPECT_EQ(toModel.bytesToPhone, 3 + 12 + 4);
  EXPECT_EQ(toModel.bytesFromPhone, 1 + 1 + 10 + 16);
  const Floor model = StartFloor(toModel);
  EXPECT_DOUBLE_EQ(model.waitsMs, 100 + 10 + 100 + 2 * 100 + 1100 + 100);
  EXPECT_DOUBLE_EQ(model.wireMs, WireMs(19 + 28));

  const StartTraffic toLive = CountStartTraffic(log, 1000, 3000);
  EXPECT_EQ(toLive.blockReplyBytes, 15);
  EXPECT_DOUBLE_EQ(StartFloor(toLive).waitsMs, model.waitsMs + 100 + 100)
      << "a block reply shorter than 30 bytes ends by the 100 ms interval limit";
}

}  // namespace
}  // namespace bench
