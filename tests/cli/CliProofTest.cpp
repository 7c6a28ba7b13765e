// SPDX-License-Identifier: GPL-3.0-or-later
// The real phone-contrast-cli against phones that misbehave as real ones do: what reaches
// the phone, the exit code, and the save as JSON tells it. And restore, from the copy
// every run keeps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <filesystem>
#include <fstream>
#include <random>

#include "CliProcess.h"
#include "VirtualPhone.h"

using namespace std::chrono_literals;
using clitest::Ended;
using clitest::RunTool;
using nlohmann::json;
using vphone::Bytes;
using vphone::FrameKind;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::VirtualPhone;

namespace {

namespace fs = std::filesystem;
constexpr auto kLimit = 10000ms;

PhoneConfig Phone(const std::string& model) {
  PhoneConfig config;
  config.switchOnAfterProbes = 1;
  config.model = vphone::ModelBytes(model);
  config.storedBlock = {0x2C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  return config;
}

// Where the runs of one test keep their blocks; removed afterwards.
struct KeptBlocks {
  KeptBlocks() {
    std::random_device rd;
    folder = fs::temp_directory_path() / ("pc-kept-" + std::to_string(rd()));
    fs::create_directories(folder);
    const char* before = std::getenv("XDG_DATA_HOME");
    if (before) previous = before;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~KeptBlocks() {
    if (previous) ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::vector<fs::path> Files(const std::string& model) const {
    std::vector<fs::path> files;
    const fs::path dir = folder / "phone-contrast" / "blocks" / model;
    if (fs::exists(dir))
      for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  fs::path folder;
  std::optional<std::string> previous;
};

bool ExitSent(const PhoneRecord& r) { return !r.FramesOf(FrameKind::ExitService).empty(); }

struct Case {
  const char* what;
  std::function<void(PhoneConfig&)> arrange;
  int code;
  const char* result;  // of the save; nullptr: none ran
  const char* reason;
  bool blockFrame;     // a write-block frame reached the phone
  protocol::Byte storedAfter;
};

}  // namespace

TEST(CliProof, SetSaveAgainstPhonesThatMisbehave) {
  KeptBlocks kept;
  const Case cases[] = {
      {"a clean phone", [](PhoneConfig&) {}, 0, "saved", nullptr, true, 0x28},
      // n = 0E with a block byte changed in the first answer only.
      {"a changed block byte in a longer answer",
       [](PhoneConfig& c) {
         c.blockExtra = {0x55, 0x66};
         c.corruptions.push_back({{FrameKind::ReadBlock, 1}, 6, 0x04, std::nullopt});
       },
       0, "saved", nullptr, true, 0x28},
      // Its boot ROM's greeting is any byte to the write request, so the block goes out
      // (into the boot ROM, which takes no frame); the silence after it ends the session
      // before anything more is sent, and the save is unconfirmed.
      {"the phone restarts at the write request",
       [](PhoneConfig& c) { c.resetOn = vphone::FrameAt{FrameKind::WritePrepare, 1}; },
       9, "unconfirmed", "notReadBack", false, 0x2C},
      {"the phone refuses the block",
       [](PhoneConfig& c) { c.refuse.push_back({FrameKind::WriteBlock, 1}); },
       8, "notSaved", "keptOld", true, 0x2C},
      {"the cable pulled once the block was stored",
       [](PhoneConfig& c) { c.vanishBeforeAnswer = vphone::FrameAt{FrameKind::WriteBlock, 1}; },
       9, "unconfirmed", "notReadBack", true, 0x28},
      {"noise and a late A0 ahead of the boot answer",
       [](PhoneConfig& c) {
         c.noise.push_back({vphone::BootRomAnswer::BootBlock, 1, {0xA0, 0xFF}});
       },
       0, "saved", nullptr, true, 0x28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PhoneConfig config = Phone("S45i");
    c.arrange(config);
    VirtualPhone phone(config);
    const Ended ended = RunTool({"set", "0x28", "--save", "--json", "--port", phone.DevicePath()});
    EXPECT_EQ(ended.code, c.code) << ended.err;
    const json result = json::parse(ended.out);
    EXPECT_EQ(result["schemaVersion"], 2);
    if (c.result) {
      EXPECT_EQ(result["save"]["result"], c.result);
      EXPECT_EQ(result["saved"], std::string(c.result) == "saved");
      if (c.reason) {
        EXPECT_EQ(result["save"]["reason"], c.reason);
      } else {
        EXPECT_EQ(result["save"]["reason"], nullptr);
      }
    } else {
      EXPECT_EQ(result["save"], nullptr);
    }
    if (c.code == 0) {
      EXPECT_TRUE(ended.ErrorLines().empty()) << ended.err;
    } else {
      ASSERT_EQ(ended.ErrorLines().size(), 1u) << ended.err;
    }
    const PhoneRecord record = phone.Snapshot();
    EXPECT_EQ(record.FramesOf(FrameKind::WriteBlock).size(), c.blockFrame ? 1u : 0u);
    // Bytes 1..9 go back exactly as the phone holds them, whatever came on the line.
    for (const auto& frame : record.FramesOf(FrameKind::WriteBlock))
      EXPECT_EQ(Bytes(frame.begin() + 8, frame.begin() + 18),
                (Bytes{0x28, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}));
    EXPECT_EQ(record.storedBlock[0], c.storedAfter);
  }
}

// A model that never comes gives the range both profiles share: 100 is refused before
// anything is sent, as on a phone of the small range.
TEST(CliProof, AnUnknownModelGetsTheSharedRange) {
  KeptBlocks kept;
  PhoneConfig config = Phone("S55");
  config.replyOverride[FrameKind::PhoneInfo] = {0xFF, 0xFF, 0xFF, 0xFF};
  VirtualPhone phone(config);
  const Ended ended = RunTool({"set", "100", "--save", "--json", "--port", phone.DevicePath()});
  EXPECT_EQ(ended.code, 2) << ended.err;
  const json result = json::parse(ended.out);
  EXPECT_EQ(result["range"]["max"], 63);
  EXPECT_NE(ended.err.find("Servicemode ready (model unknown)"), std::string::npos) << ended.err;
  ASSERT_TRUE(phone.WaitUntil(ExitSent, kLimit));
  const PhoneRecord record = phone.Snapshot();
  EXPECT_EQ(record.FramesOf(FrameKind::PhoneInfo).size(), 3u);
  EXPECT_TRUE(record.FramesOf(FrameKind::SetContrast).empty());
  EXPECT_TRUE(record.FramesOf(FrameKind::WriteBlock).empty());
}

// Every run keeps the block it read; restore writes it back, only into the same model.
TEST(CliProof, RestoreWritesAKeptBlockBackIntoTheSameModel) {
  KeptBlocks kept;
  const protocol::DisplayBlock original{0x2C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  {
    VirtualPhone phone(Phone("S45i"));
    const Ended info = RunTool({"info", "--port", phone.DevicePath()});
    ASSERT_EQ(info.code, 0) << info.err;
  }
  const auto files = kept.Files("S45i");
  ASSERT_EQ(files.size(), 1u);

  // Another phone model: refused, nothing written.
  {
    VirtualPhone phone(Phone("C55"));
    const Ended ended = RunTool({"restore", files[0].string(), "--port", phone.DevicePath()});
    EXPECT_EQ(ended.code, 2) << ended.err;
    EXPECT_NE(ended.err.find("said 'S45i', this phone says 'C55'"), std::string::npos) << ended.err;
    EXPECT_TRUE(phone.Snapshot().FramesOf(FrameKind::WriteBlock).empty());
  }
  // The same model, its block changed since: the kept one goes back and is read back.
  PhoneConfig config = Phone("S45i");
  config.storedBlock = {0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  VirtualPhone phone(config);
  const Ended ended = RunTool({"restore", files[0].string(), "--json", "--port", phone.DevicePath()});
  EXPECT_EQ(ended.code, 0) << ended.err;
  const json result = json::parse(ended.out);
  EXPECT_EQ(result["command"], "restore");
  EXPECT_EQ(result["saved"], true);
  EXPECT_EQ(phone.Snapshot().storedBlock, original);
  // The block it replaced was kept first.
  EXPECT_EQ(kept.Files("S45i").size(), 3u);

  // A file that is no kept block is refused before any port is opened.
  const fs::path bogus = kept.folder / "bogus.block";
  std::ofstream(bogus) << "block: 00\n";
  const Ended refused = RunTool({"restore", bogus.string(), "--port", phone.DevicePath()});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("line 1: not 'phone-contrast display block'"), std::string::npos) << refused.err;
}

// Only a file this program kept, unchanged, goes in, and only with a contrast the phone's
// model takes; an older version's file (no digest) only once the person confirms it. The
// rest is refused with the line or check that failed, and nothing is written.
TEST(CliProof, RestoreWritesOnlyAnUnchangedFileWithinTheModelsRange) {
  KeptBlocks kept;
  const std::string lines =
      "phone-contrast display block\nmodel: S45i\nmodel-hex: 53343569\nread: 2026-12-17 02:55:01 UTC\n"
      "port: /dev/ttyUSB0\n";
  const std::string signed2A = lines + "block: 2A 11 22 33 44 55 66 77 88 99\n"
      "sha256: fb04abc78bcb558acd27363e96042b025cf8eb8a1ea33009c804c7457259e27d\n";
  const std::string signed40 = lines + "block: 40 11 22 33 44 55 66 77 88 99\n"
      "sha256: a0530673509002e6d2b64f48149e633f5488cbd406b5309eed5c6219ed0fafe8\n";
  const std::string older = "phone-contrast display block\nmodel: S45i\nmodel-hex: 53343569\n"
                            "read: 2026-12-17 02:55:01 UTC\n";
  const protocol::DisplayBlock written2A{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  const struct {
    const char* what;
    std::string file;
    bool acceptUnsigned;
    int code;
    const char* said;  // in the error line; nullptr: restored
    bool reachesPhone;
  } cases[] = {
      {"as kept", signed2A, false, 0, nullptr, true},
      {"its contrast edited to FF", [&] { std::string t = signed2A; t.replace(t.find("2A 11"), 2, "FF"); return t; }(),
       false, 2, "line 7: the sha256 does not match the lines above it", false},
      {"a second block line appended", signed2A + "block: 00 00 00 00 00 00 00 00 00 00\n", false, 2,
       "line 8: a line after the sha256 line", false},
      {"kept with contrast 64 (a phone of the large range)", signed40, false, 2,
       "holds contrast 64 (0x40), beyond this phone's range 0..63; nothing written", true},
      {"an older version's file", older + "block: 2A 11 22 33 44 55 66 77 88 99\n", false, 2,
       "has no digest, as the files of older versions", false},
      {"an older version's file, confirmed", older + "block: 2A 11 22 33 44 55 66 77 88 99\n", true, 0, nullptr, true},
      {"an older version's file, confirmed, contrast FF", older + "block: FF 11 22 33 44 55 66 77 88 99\n", true, 2,
       "holds contrast 255 (0xFF), beyond this phone's range 0..63", true},
      {"an older version's file with a second block line",
       older + "block: 2A 11 22 33 44 55 66 77 88 99\nblock: 00 00 00 00 00 00 00 00 00 00\n", true, 2,
       "line 6: a second 'block' line", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = kept.folder / "given.block";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.file;
    PhoneConfig config = Phone("S45i");
    config.storedBlock = {0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    VirtualPhone phone(config);
    std::vector<std::string> args{"restore", file.string(), "--port", phone.DevicePath(), "--wait", "20"};
    if (c.acceptUnsigned) args.push_back("--accept-unsigned");
    const Ended ended = RunTool(args);
    EXPECT_EQ(ended.code, c.code) << ended.err;
    if (c.said) {
      EXPECT_NE(ended.err.find(c.said), std::string::npos) << ended.err;
      EXPECT_TRUE(phone.Snapshot().FramesOf(FrameKind::WriteBlock).empty());
      EXPECT_EQ(phone.Snapshot().storedBlock, config.storedBlock);
    } else {
      EXPECT_EQ(phone.Snapshot().storedBlock, written2A);
    }
    if (c.reachesPhone) {
      EXPECT_TRUE(phone.WaitUntil(ExitSent, kLimit));
    } else {
      EXPECT_TRUE(phone.Snapshot().FramesOf(FrameKind::Ping).empty());
    }
  }
}
