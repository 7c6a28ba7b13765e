#include "settings/IniFile.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace settings::ini {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

enum class Kind { Section, Entry, Other };

// One line of the text: its content, and its end ("\r\n", "\n", or "" for a last line
// that has none). Views into the text, which outlives them.
struct Line {
  std::string_view content;
  std::string_view end;
  Kind kind = Kind::Other;
  std::string_view name;   // section name or key, trimmed
  std::string_view value;  // entry value, trimmed
};

Line Classify(std::string_view content, std::string_view end) {
  Line line;
  line.content = content;
  line.end = end;
  const std::string_view body = Trim(content);
  if (!body.empty() && body.front() == '[') {
    // A '[' line never is an entry, even when it holds a '='.
    const size_t close = body.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = Kind::Section;
      line.name = Trim(body.substr(1, close - 1));
    }
    return line;
  }
  const size_t eq = body.find('=');
  if (eq != std::string_view::npos) {
    line.kind = Kind::Entry;
    line.name = Trim(body.substr(0, eq));
    line.value = Trim(body.substr(eq + 1));
  }
  return line;
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      lines.push_back(Classify(text.substr(pos), {}));
      break;
    }
    const size_t contentEnd = (nl > pos && text[nl - 1] == '\r') ? nl - 1 : nl;
    lines.push_back(
        Classify(text.substr(pos, contentEnd - pos), text.substr(contentEnd, nl + 1 - contentEnd)));
    pos = nl + 1;
  }
  return lines;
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

// New lines follow the file: LF when most of its lines end in a bare LF, else CRLF.
std::string_view NewLineEnd(const std::vector<Line>& lines) {
  size_t lf = 0;
  size_t crlf = 0;
  for (const Line& line : lines) {
    if (line.end == "\n") ++lf;
    if (line.end == "\r\n") ++crlf;
  }
  return lf > crlf ? std::string_view("\n") : std::string_view("\r\n");
}

void Append(std::string& out, const Line& line) {
  out.append(line.content);
  out.append(line.end);
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const std::optional<SectionSpan> span = FindSection(lines, section);
  if (!span) return std::nullopt;
  const std::optional<size_t> entry = FindEntry(lines, *span, key);
  if (!entry) return std::nullopt;
  return std::string(lines[*entry].value);
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
  value = value.substr(0, value.find_first_of("\r\n"));
  const std::vector<Line> lines = SplitLines(text);
  const std::string_view eol = NewLineEnd(lines);

  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);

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
        out.append(lines[i].name).append("=").append(value).append(lines[i].end);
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
      if (lines[i].end.empty()) out.append(eol);
      out.append(key).append("=").append(value).append(eol);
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
