// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: any bytes read, the four values written into them, read back.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "settings/SettingsStore.h"

using settings::AppSettings;
using settings::FileContents;

namespace {

const std::string kPath = "phone-contrast.INI";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

const std::string kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

struct Line {
  std::string content;
  std::string end;  // "\r\n", "\n" or "" for a last line without one
  bool operator==(const Line&) const = default;
  auto operator<=>(const Line&) const = default;
  std::string Bytes() const { return content + end; }
};

// The file's last line had no line end, and now has one: the same bytes followed by the
// line end most lines of the file have.
bool GainedLineEnd(const Line& before, const Line& after) {
  if (!before.end.empty()) return false;
  const std::string bytes = after.Bytes();
  if (bytes.compare(0, before.content.size(), before.content) != 0) return false;
  const std::string added = bytes.substr(before.content.size());
  return added == "\n" || added == "\r\n" || added == "\r";
}

// Lines end in CRLF, LF or a lone CR; a byte-order mark at the start is a line of its own
// with no end (it stays where it is, and is no part of the first line).
std::vector<Line> Lines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  if (text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    lines.push_back({kByteOrderMark, ""});
    pos = kByteOrderMark.size();
  }
  while (pos < text.size()) {
    const std::size_t brk = text.find_first_of("\r\n", pos);
    if (brk == std::string::npos) {
      lines.push_back({text.substr(pos), ""});
      break;
    }
    const std::size_t endLength = text.compare(brk, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({text.substr(pos, brk - pos), text.substr(brk, endLength)});
    pos = brk + endLength;
  }
  return lines;
}

const char* const kKeys[] = {"Top", "Left", "Autodetect", "COMPortNumber"};
const char* const kSections[] = {"[Application]", "[COMPort]", "[COM Port]"};

// The key of an entry line, if the line is an entry of one of our four keys anywhere. A
// line without '=' is its whole text as a key; a NUL ends the name.
int OurKey(const Line& line) {
  if (line.content == kByteOrderMark) return -1;
  const std::string_view body = Trim(line.content);
  if (body.empty()) return -1;
  if (body.front() == '[' && body.find(']') != std::string_view::npos) return -1;
  std::string_view name = body.substr(0, body.find('='));
  name = name.substr(0, name.find('\0'));
  for (int i = 0; i < 4; ++i)
    if (SameName(Trim(name), kKeys[i])) return i;
  return -1;
}

// A header of one of our sections, as we write it.
bool OurHeader(const Line& line) {
  return std::find(std::begin(kSections), std::end(kSections), line.content) != std::end(kSections);
}

// Entries of our keys and headers of our sections, wherever they stand: the lines a write
// may change or add.
bool Own(const Line& line) {
  const std::string_view body = Trim(line.content);
  return OurKey(line) >= 0 ||
         std::find(std::begin(kSections), std::end(kSections), body) != std::end(kSections);
}

// What a value written reads back as: cut at its first line break or NUL; the rest as
// written (a value that reading would change goes in quotes).
std::string Stored(const std::string& value) {
  return value.substr(0, value.find_first_of(std::string("\r\n\0", 3)));
}

struct Writes {
  std::vector<std::string> values;  // as written, by key
  bool Written(const Line& line) const {
    const int key = OurKey(line);
    if (key < 0) return false;
    const std::string& content = line.content;
    if (content.find('=') == std::string::npos) return false;
    const std::string text = content.substr(content.find('=') + 1);
    const std::string stored = Stored(values[static_cast<std::size_t>(key)]);
    return text == stored || text == "\"" + stored + "\"";
  }
};

// Every line of the old file that is not an entry of our keys is in the new one, byte
// for byte and in order; a last line without a line end may have gained one. Lines that
// went away are entries of our keys (at most the four); lines that came are our entries
// with the values written and our section headers.
void CheckForeignLinesKept(const std::string& before, const std::string& after, const Writes& writes) {
  std::vector<Line> oldLines = Lines(before);
  std::vector<Line> newLines = Lines(after);
  std::vector<Line> oldOwn, newOwn, oldForeign, newForeign;
  for (const Line& l : oldLines) (Own(l) ? oldOwn : oldForeign).push_back(l);
  for (const Line& l : newLines) (Own(l) ? newOwn : newForeign).push_back(l);

  if (std::getenv("FUZZ_VERBOSE")) {
    std::fprintf(stderr, "BEFORE:");
    for (unsigned char c : before) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\nAFTER:");
    for (unsigned char c : after) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
    for (const Line& l : oldForeign) std::fprintf(stderr, "old [%s] end %zu\n", l.content.c_str(), l.end.size());
    for (const Line& l : newForeign) std::fprintf(stderr, "new [%s] end %zu\n", l.content.c_str(), l.end.size());
  }
  FUZZ_CHECK(oldForeign.size() == newForeign.size());
  for (std::size_t i = 0; i < oldForeign.size(); ++i) {
    // Only the file's last line can lack a line end; what is added after it brings one.
    FUZZ_CHECK(oldForeign[i] == newForeign[i] || GainedLineEnd(oldForeign[i], newForeign[i]));
  }

  // Own lines: what came is written by us; what went is at most our four entries.
  std::sort(oldOwn.begin(), oldOwn.end());
  std::sort(newOwn.begin(), newOwn.end());
  std::vector<Line> came, went;
  std::set_difference(newOwn.begin(), newOwn.end(), oldOwn.begin(), oldOwn.end(), std::back_inserter(came));
  std::set_difference(oldOwn.begin(), oldOwn.end(), newOwn.begin(), newOwn.end(), std::back_inserter(went));
  for (const Line& l : came) {
    // A line that lost only its missing line end is no new line.
    const bool endGained = !oldLines.empty() && GainedLineEnd(oldLines.back(), l);
    FUZZ_CHECK(writes.Written(l) || OurHeader(l) || endGained);
  }
  FUZZ_CHECK(went.size() <= 4 + 1);
  for (const Line& l : went) FUZZ_CHECK(OurKey(l) >= 0 || l.end.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  AppSettings values;
  values.top = input.ConsumeIntegral<int>();
  values.left = input.ConsumeIntegral<int>();
  values.autodetect = input.ConsumeBool();
  // 0: every write succeeds; 1..4: that write fails; 5: the file cannot be read.
  const int failure = input.ConsumeIntegralInRange(0, 5);
  values.portName = input.ConsumeRandomLengthString(40);
  const std::string original = input.ConsumeRemainingBytesAsString();

  std::string file = original;
  int replaces = 0;
  const settings::SettingsStore store{
      [&](const std::string&) {
        return failure == 5 ? FileContents{FileContents::State::Unreadable, {}}
                            : FileContents{FileContents::State::Read, file};
      },
      [&](const std::string&, const std::string& bytes) {
        if (++replaces == failure) return false;
        file = bytes;
        return true;
      },
  };

  const AppSettings before = settings::ReadSettings(kPath, store);
  const bool ok = settings::WriteSettings(kPath, values, store);
  FUZZ_CHECK(ok == (failure == 0));
  if (failure == 5) {
    FUZZ_CHECK(file == original);  // an unreadable file is never replaced
    return 0;
  }

  // The keys written before a failure read back as written, the others as they were.
  const int written = failure == 0 ? 4 : failure - 1;
  const AppSettings after = settings::ReadSettings(kPath, store);
  FUZZ_CHECK(after.top == (written >= 1 ? values.top : before.top));
  FUZZ_CHECK(after.left == (written >= 2 ? values.left : before.left));
  FUZZ_CHECK(after.autodetect == (written >= 3 ? values.autodetect : before.autodetect));
  FUZZ_CHECK(after.portName == (written >= 4 ? Stored(values.portName) : before.portName));

  const Writes writes{{std::to_string(values.top), std::to_string(values.left),
                       values.autodetect ? "1" : "0", values.portName}};
  CheckForeignLinesKept(original, file, writes);

  // Writing the same values again changes nothing.
  if (failure == 0) {
    const std::string once = file;
    FUZZ_CHECK(settings::WriteSettings(kPath, values, store));
    FUZZ_CHECK(file == once);
  }
  return 0;
}
