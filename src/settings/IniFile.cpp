// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniFile.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace settings::ini {
namespace {

// Blanks as the profile calls see them in an ASCII file: the C locale's spaces and the
// DOS end-of-file mark ^Z, which old editors leave at the end of a file.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
         c == '\x1A';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The profile calls keep names and values as C strings: a NUL ends them.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

enum class Kind { Section, Entry, Other };

// One line of the text: its content, and its end ("\r\n", "\n", "\r", or "" for a last
// line that has none). Views into the text, which outlives them.
struct Line {
  std::string_view content;
  std::string_view end;
  Kind kind = Kind::Other;
  std::string_view name;      // section name or key as the lookup sees it
  std::string_view spelling;  // the key as the line spells it (a NUL and what follows kept)
  bool hasValue = false;      // an entry with "="; one without is the key with no value
  std::string_view value;     // entry value, blanks dropped at both ends
};

Line Classify(std::string_view content, std::string_view end) {
  Line line;
  line.content = content;
  line.end = end;
  const std::string_view body = Trim(content);
  if (body.empty()) return line;
  if (body.front() == '[') {
    // The name is what lies between '[' and the last ']', without blanks at its ends.
    const size_t close = body.rfind(']');
    if (close != std::string_view::npos && close > 0) {
      line.kind = Kind::Section;
      line.name = UpToNul(Trim(body.substr(1, close - 1)));
      return line;
    }
    // Without ']' the line is read as an entry like any other.
  }
  line.kind = Kind::Entry;
  const size_t eq = body.find('=');
  line.spelling = TrimEnd(body.substr(0, eq));
  line.name = UpToNul(line.spelling);
  if (eq != std::string_view::npos) {
    line.hasValue = true;
    line.value = UpToNul(Trim(body.substr(eq + 1)));
  }
  return line;
}

// A line ends at "\r\n", "\n" or a lone "\r", as the profile calls split lines.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t brk = text.find_first_of("\r\n", pos);
    if (brk == std::string_view::npos) {
      lines.push_back(Classify(text.substr(pos), {}));
      break;
    }
    const size_t after = text.compare(brk, 2, "\r\n") == 0 ? brk + 2 : brk + 1;
    lines.push_back(Classify(text.substr(pos, brk - pos), text.substr(brk, after - brk)));
    pos = after;
  }
  return lines;
}

// A UTF-8 byte-order mark (some Windows editors write one) is no part of the first line.
std::string_view WithoutMark(std::string_view text) {
  return text.substr(0, kUtf8Mark.size()) == kUtf8Mark ? text.substr(kUtf8Mark.size()) : text;
}

// A value in matching single or double quotes is read without them.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// What a value is written as so that reading gives it back: blanks at its ends would be
// dropped and matching quotes around it taken off, so such a value goes in quotes.
std::string Stored(std::string_view value) {
  const bool needsQuotes = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                              Unquoted(value).size() != value.size());
  return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

// The lines of the first section of that name: [header, end) as indexes, header included.
struct SectionSpan {
  size_t header;
  size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Kind::Section && SameName(lines[i].name, section)) {
      size_t end = i + 1;
      while (end < lines.size() && lines[end].kind != Kind::Section) ++end;
      return SectionSpan{i, end};
    }
  }
  return std::nullopt;
}

std::optional<size_t> FindEntry(const std::vector<Line>& lines, SectionSpan span,
                                std::string_view key) {
  for (size_t i = span.header + 1; i < span.end; ++i) {
    if (lines[i].kind == Kind::Entry && SameName(lines[i].name, key)) return i;
  }
  return std::nullopt;
}

// New lines follow the file: the line end most of its lines have, CRLF on a tie or when
// it has none.
std::string_view NewLineEnd(const std::vector<Line>& lines) {
  size_t lf = 0;
  size_t crlf = 0;
  size_t cr = 0;
  for (const Line& line : lines) {
    if (line.end == "\n") ++lf;
    if (line.end == "\r\n") ++crlf;
    if (line.end == "\r") ++cr;
  }
  if (lf > crlf && lf > cr) return "\n";
  if (cr > crlf && cr > lf) return "\r";
  return "\r\n";
}

void Append(std::string& out, const Line& line) {
  out.append(line.content);
  out.append(line.end);
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
  const std::vector<Line> lines = SplitLines(WithoutMark(text));
  const std::optional<SectionSpan> span = FindSection(lines, section);
  if (!span) return std::nullopt;
  const std::optional<size_t> entry = FindEntry(lines, *span, key);
  if (!entry || !lines[*entry].hasValue) return std::nullopt;
  return std::string(Unquoted(lines[*entry].value));
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view plainValue) {
  // A line break would start a line of its own, and a NUL would end the value early.
  const std::string_view breaks("\r\n\0", 3);
  const std::string value = Stored(plainValue.substr(0, plainValue.find_first_of(breaks)));
  const std::string_view body = WithoutMark(text);
  const std::vector<Line> lines = SplitLines(body);
  const std::string_view eol = NewLineEnd(lines);

  std::string out(text.substr(0, text.size() - body.size()));
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  text = body;

  const std::optional<SectionSpan> span = FindSection(lines, section);
  if (!span) {
    out.append(text);
    if (!lines.empty() && lines.back().end.empty()) out.append(eol);
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
    return out;
  }

  if (const std::optional<size_t> entry = FindEntry(lines, *span, key)) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i == *entry) {
        out.append(lines[i].spelling).append("=").append(value).append(lines[i].end);
      } else {
        Append(out, lines[i]);
      }
    }
    return out;
  }

  // After the section's last non-blank line, so that the blank lines that set it apart
  // from the next section stay after it.
  size_t after = span->header;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    if (!Trim(lines[i].content).empty()) after = i;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    Append(out, lines[i]);
    if (i == after) {
      // A lone CR before a blank LF line would join it into one CRLF: that blank line
      // would be gone.
      const bool blankLfNext = i + 1 < lines.size() && lines[i + 1].content.empty() &&
                               lines[i + 1].end == "\n";
      const std::string_view end = eol == "\r" && blankLfNext ? std::string_view("\r\n") : eol;
      if (lines[i].end.empty()) out.append(end);
      out.append(key).append("=").append(value).append(end);
    }
  }
  return out;
}

std::optional<int> ParseInteger(std::string_view text) {
  int base = 10;
  bool negative = false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;

  // Magnitude limit: INT_MIN's for a negative decimal, INT_MAX's otherwise.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace settings::ini
