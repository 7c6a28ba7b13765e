// SPDX-License-Identifier: GPL-3.0-or-later
// The phone session's identification, display block and save: what the phone says of
// itself, and what the program believes of it before it writes anything back.
#include <algorithm>
#include <vector>

#include "protocol/Exchange.h"
#include "protocol/Replies.h"
#include "session/PhoneSession.h"
#include "session/ServiceSettings.h"

namespace session {

using namespace protocol;

PhoneSession::Ping PhoneSession::Poll() {
  ReplyBuffer reply{};
  const serial::Transfer got = Exchange(PingFrame, reply, kPingReplyLength, Answer::Ping);
  return {IsGoodPingAnswer(reply, got.count), got.failure};
}

// Pings and asks the model, again when the ping or the model answer is missing or cut
// short. A phone that never says it gets the range both profiles share, so End can never
// send a value beyond its range.
PhoneSession::Identified PhoneSession::Identify() {
  Identified identified{{}, false, std::nullopt};
  bool ready = false;
  for (int ask = 0; ask < kModelTries && !identified.known && !CloseAsked() &&
                  MayReach(phone_);
       ++ask) {
    if (!ready) {
      const Ping ping = Poll();
      if (ping.portFailure) return {{}, false, ping.portFailure};
      ready = ping.ready;
      if (!ready || CloseAsked()) continue;
    }
    ReplyBuffer reply{};
    const serial::Transfer got = Exchange(PhoneInfoFrame, reply, kPhoneInfoReplyLength, Answer::PhoneInfo);
    if (got.failure) return {{}, false, got.failure};
    if (ModelAnswerCame(got.count)) identified = {ModelTextFromReply(reply), true, std::nullopt};
  }
  if (CloseAsked() || !MayReach(phone_)) return identified;
  model_ = identified.model;
  modelKnown_ = identified.known;
  TakeProfile(identified.known ? ProfileForModel(identified.model) : kUnknownModelRange);
  return identified;
}

void PhoneSession::TakeProfile(const DisplayProfile& profile) {
  profile_ = profile;
  SetSliderMaximum(profile.maximum);
  state_.leftCaption = profile.leftCaption;
  state_.rightCaption = profile.rightCaption;
  Render();
}

// A block proves itself by its check byte, or by a second read whose ten block bytes agree
// with an earlier one: the filler around them is the phone's and may differ every time.
PhoneSession::BlockRead PhoneSession::ReadProvenBlock(bool finishing, const ReadTimeouts& timeouts) {
  std::vector<DisplayBlock> unchecked;  // blocks of answers without a right check byte so far
  for (int read = 0; read < kBlockReads && (finishing || !CloseAsked()) && MayWrite(); ++read) {
    ReplyBuffer reply{};
    const serial::Transfer got =
        Exchange(ReadBlockFrame, reply, kReadBlockReplyLength, Answer::Block, timeouts);
    if (got.failure) return {std::nullopt, got.failure};
    const BlockAnswer answer = ReadBlockAnswer(reply, got.count);
    if (answer.block && answer.checked) return {answer.block, std::nullopt};
    if (answer.block) {
      if (std::find(unchecked.begin(), unchecked.end(), *answer.block) != unchecked.end())
        return {answer.block, std::nullopt};
      unchecked.push_back(*answer.block);
    }
  }
  return {std::nullopt, std::nullopt};
}

PhoneSession::BlockRead PhoneSession::ReadBlock() {
  Show(&WindowState::resetShown, false);
  // Only a proven block is taken: it is what a save writes back into the phone. Otherwise
  // the block and the slider stay as they were.
  const BlockRead read = ReadProvenBlock();
  if (read.proven) {
    settingsBuffer_ = *read.proven;
    settingsBufferValid_ = true;
    storedKnown_ = true;
    KeepCopy(*read.proven);
    SetSliderPosition((*read.proven)[0]);
  }
  Show(&WindowState::resetShown, true);
  return read;
}

void PhoneSession::KeepCopy(const DisplayBlock& block) {
  if (keeper_) keepFailure_ = keeper_->Keep(model_, block);
}

// ---------------------------------------------------------------------------------------
// Saving

SaveOutcome PhoneSession::SaveDisplaySettings() {
  DisplayBlock block = settingsBuffer_;
  block[0] = static_cast<Byte>(state_.sliderPosition & 0xFF);
  return WriteBlock(block);
}

SaveOutcome PhoneSession::RestoreDisplaySettings(const KeptDisplayBlock& kept) {
  const RestoreVerdict verdict = CheckRestore(kept, modelKnown_, model_, profile_.maximum);
  if (verdict.refusal == RestoreRefusal::None) return WriteBlock(kept.block);
  Say(verdict.text);
  lastSave_ = SaveOutcome{SaveResult::NotSaved, SaveReason::NotRestorable, kept.block, std::nullopt,
                          verdict.text};
  return *lastSave_;
}

// Never writes a block into the phone that was not proven from it first, nor one whose
// copy could not be kept.
SaveOutcome PhoneSession::WriteBlock(DisplayBlock block) {
  SaveOutcome refused{SaveResult::NotSaved, SaveReason::NotRead, block, std::nullopt, {}};
  if (!settingsBufferValid_) {
    refused.refusal = "display settings not read, nothing written";
    Say(refused.refusal);
    lastSave_ = refused;
    return refused;
  }
  if (keeper_ && !keepFailure_.empty()) {
    refused.refusal = "no copy of the display settings could be kept (" + keepFailure_ +
                      "), nothing written";
    Say(refused.refusal);
    refused.reason = SaveReason::CopyNotKept;
    lastSave_ = refused;
    return refused;
  }
  ExchangeGate::Hold hold(gate_);
  Go(StageEvent::SaveBegins);
  SetStatus("writing Data");
  Show(&WindowState::resetShown, false);
  // The slider's value of this moment, after the phone has been told to expect the block.
  const SaveOutcome outcome = WriteAndReadBack(block);
  lastSave_ = outcome;
  // Until a read shows it, nothing is said of what a phone holds after an unconfirmed save.
  if (outcome.result == SaveResult::Unconfirmed) storedKnown_ = false;
  Go(StageEvent::SaveEnded);
  SetStatus(SaveStatusText(outcome));
  Show(&WindowState::resetShown, true);
  return outcome;
}

// The replies to the prepare and write frames are read for their time and count only:
// whatever bytes a phone answers them with, the read-back alone proves the save.
SaveOutcome PhoneSession::WriteAndReadBack(const DisplayBlock& block) {
  SaveOutcome outcome{SaveResult::NotSaved, SaveReason::PortFailed, block, std::nullopt, {}};
  ReplyBuffer reply{};
  Exchanged got = Exchange(WritePrepareFrame, reply, kWriteReplyLength, Answer::Ack);
  if (got.failure) return outcome;
  // A phone that sent nothing to the write request may have gone: it gets no block.
  if (!got.heard) {
    outcome.reason = SaveReason::NoPrepareAnswer;
    return outcome;
  }
  const auto frame = BuildWriteBlockFrame(block);
  got = Exchange(frame, reply, kWriteReplyLength, Answer::Ack);
  if (!got.sentWhole) return outcome;  // the phone cannot take a frame cut short
  // From here the block may be in the phone: only the read-back tells.
  outcome.result = SaveResult::Unconfirmed;
  outcome.reason = SaveReason::NotReadBack;
  if (got.failure) return outcome;
  const DisplayBlock before = settingsBuffer_;
  // Read under the service mode's own limits, which end the read 100 ms after the last
  // byte, rather than those the contrast leaves (500 ms, whatever comes): the time-outs in
  // force come back afterwards.
  const BlockRead back =
      ReadProvenBlock(/*finishing=*/true, {kServiceTimeouts, link_.Timeouts()});
  if (!back.proven) return outcome;
  outcome.holds = back.proven;
  settingsBuffer_ = *back.proven;
  storedKnown_ = true;
  KeepCopy(*back.proven);
  if (*back.proven == block) return {SaveResult::Saved, SaveReason::None, block, back.proven, {}};
  outcome.result = SaveResult::NotSaved;
  outcome.reason = *back.proven == before ? SaveReason::KeptOld : SaveReason::HoldsOther;
  return outcome;
}

}  // namespace session
