// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <streambuf>
#include <string>

#include "cli/ConsoleText.h"
#include "common/WinText.h"

namespace cli {
namespace {

// Puts a console-writing buffer under each of the two streams whose standard handle is a console.
// Bytes gather in the buffer's pending text, become UTF-16 on a flush and go out through
// WriteConsoleW. The stream keeps this buffer until the ConsoleText is destroyed and then gets its
// former one back, so both streams must outlive it.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// How many bytes at the end of text begin a UTF-8 sequence that is not complete yet: they
// wait for the next write, so that a letter cut between two writes is shown whole.
std::size_t IncompleteTail(const std::string& text) {
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // The lead byte tells the length of its sequence: 0xE2 followed by one continuation byte is
    // found at back = 2, and as 3 > 2 both bytes wait. Had two followed, back would be 3 and
    // nothing would wait.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ~ConsoleBuffer() override { Flush(true); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    // No put area is ever set, so characters put singly each arrive here; they gather until a
    // newline or 4096 bytes, sparing a console call for each.
    if (pending_.size() >= 4096 || c == '\n') Flush(false);
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    Flush(false);
    return count;
  }
  int sync() override {
    Flush(false);
    return 0;
  }

 private:
  void Flush(bool all) {
    const std::size_t keep = all ? 0 : IncompleteTail(pending_);
    const std::wstring wide = wintext::Wide(std::string_view(pending_).substr(0, pending_.size() - keep));
    pending_.erase(0, pending_.size() - keep);
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
      if (!WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) || written == 0)
        break;
      // The console may take fewer characters than offered, so the next round starts after those
      // it reports.
      done += written;
    }
  }

  HANDLE console_;
  std::string pending_;
};

}  // namespace

struct ConsoleText::Stream {
  Stream(std::ostream& stream, HANDLE console) : stream(stream), buffer(console) {
    // What the old buffer still holds must come out before anything written through the new one.
    stream.flush();
    saved = stream.rdbuf(&buffer);
  }
  ~Stream() {
    stream.flush();
    // The stream must let go of the buffer before that member is destroyed; the buffer's
    // destructor then writes out even an incomplete sequence.
    stream.rdbuf(saved);
  }
  std::ostream& stream;
  ConsoleBuffer buffer;
  std::streambuf* saved = nullptr;
};

ConsoleText::ConsoleText(std::ostream& out, std::ostream& err) {
  const HANDLE outHandle = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE errHandle = GetStdHandle(STD_ERROR_HANDLE);
  if (IsConsole(outHandle)) out_ = std::make_unique<Stream>(out, outHandle);
  if (IsConsole(errHandle)) err_ = std::make_unique<Stream>(err, errHandle);
}

ConsoleText::~ConsoleText() = default;

int ConsoleText::Redirected() const { return (out_ ? 1 : 0) + (err_ ? 1 : 0); }

}  // namespace cli
