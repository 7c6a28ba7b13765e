// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/Notice.h"

#include <utility>

#include "common/CurrentError.h"

namespace session {

Notice PlainNotice(std::string text) { return {NoticeKind::Message, std::move(text), {}, std::nullopt}; }

Notice PortFailureNotice(const serial::PortFailure& failure) {
  const bool open = failure.call == serial::FailedCall::Open;
  // The whole failure goes along in both cases, so a failed write's notice, with its caption left
  // empty, still carries osReason.
  return {open ? NoticeKind::PortError : NoticeKind::Message, failure.message,
          open ? failure.caption : std::string(), failure};
}

// The notice owns its text, so it stays usable after the catch block ends.
Notice CurrentErrorNotice() { return {NoticeKind::HandlerFailed, CurrentErrorText(), {}, std::nullopt}; }

}  // namespace session
