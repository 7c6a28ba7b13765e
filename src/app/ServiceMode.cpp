#include "app/ServiceMode.h"

#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "app/TForm1.h"
#include "common/MessageBox.h"
#include "protocol/DisplayBlockReply.h"
#include "protocol/Exchange.h"
#include "protocol/ExchangeGate.h"
#include "protocol/ModelProfile.h"
#include "protocol/Pause.h"

using namespace protocol;

TATCommand CommPort;
DisplayBlock SettingsBuffer{};
bool CancelRequested = false;
bool ServiceModeActive = false;
int LastContrastSent = 0;
bool SettingsBufferValid = false;

namespace {

constexpr std::int32_t kServiceBaudRate = 57600;
constexpr auto kProbePause = std::chrono::milliseconds(10);
constexpr std::uint32_t kBootAnswerPauseMs = 100;

void SetServiceLine() { CommPort.SetLine(kServiceBaudRate, 8, "2", "0"); }

// What a cancelled boot loop leaves behind.
void EndBoot() {
  Form1->selContrast->setEnabled(false);
  Form1->cmdSave->hide();
  CommPort.Close();
}

// A port that fails inside the boot's loops (cable pulled, adapter gone) ends the start
// as "cancel" does, after its first message, instead of a box on every cycle.
void AbandonBoot() {
  EndBoot();
  Form1->cmdStop->hide();
  CancelRequested = true;
  Form1->SetStatus(QString());
}

// The look the boot's loops take after each turn: a port that reported a failure since
// the loop began, or a cancel, ends the start here.
bool StartEnds(std::uint32_t failuresBefore) {
  if (CommPort.FailureCount() != failuresBefore) {
    AbandonBoot();
    return true;
  }
  if (CancelRequested) {
    EndBoot();
    return true;
  }
  return false;
}

// Answers the boot ROM's power-on probe; false when the start has ended instead.
bool WaitForPowerOn(ReplyBuffer& reply) {
  const auto failures = CommPort.FailureCount();
  while (reply[0] != kBootRomAnswer && reply[1] != kBootRomAnswer) {
    reply[0] = kProbeByte;
    CommPort.Write(reply.data(), 1);
    if (CommPort.FailureCount() == failures) CommPort.Read(reply.data(), 2);
    const auto tick = Clock::now();
    if (StartEnds(failures)) return false;
    WaitUntil(tick + kProbePause);
  }
  return true;
}

// Polls until the service mode set up by the boot block answers; false when the start
// has ended instead.
bool WaitForServiceMode() {
  const auto failures = CommPort.FailureCount();
  while (!PollBootReady(CommPort)) {
    if (StartEnds(failures)) return false;
  }
  return true;
}

}  // namespace

void TForm1::cmdStartBootClick() {
  if (!CommPort.Open(cmbCOMPort->currentText().toLocal8Bit().toStdString())) return;
  SetServiceLine();
  LastContrastSent = -1;
  SettingsBufferValid = false;
  StartServiceMode();
}

void StartServiceMode() {
  TForm1& form = *Form1;
  form.cmdStop->show();
  form.SetStatus("waiting for power on...");
  ReplyBuffer reply{};
  CommPort.SetTimeouts(0, 0, 100, 0, 0);
  CancelRequested = false;
  if (!WaitForPowerOn(reply)) return;

  form.SetStatus("phone powered on, loading boot...");
  CommPort.Write(BootBlock.data(), static_cast<std::int32_t>(BootBlock.size()));
  PauseWithEvents(kBootAnswerPauseMs);
  reply[0] = 0x00;  // the probe's answer must not pass for the boot ROM's
  CommPort.Read(reply.data(), 1);
  if (reply[0] != kBootAccepted) {
    ui::ShowMessage("error starting servicemode");
    // "cancel" stays up so the user can return; the port is not held meanwhile.
    CommPort.Close();
    return;
  }

  form.SetStatus("boot loaded, reseting phone and wait for boot...");
  CommPort.SetTimeouts(100, 100, 500, 100, 100);
  SetServiceLine();
  if (!WaitForServiceMode()) return;

  // Clicks on "exit servicemode" or a close of the window wait until the phone is
  // identified and its block read, so the start is never left half done.
  ExchangeGate::Hold identifying(PortGate());
  form.SetStatus("Servicemode ready (geting mobile)");
  const QString model = ReadPhoneModel();
  form.SetStatus("Servicemode ready (" + model + ")");
  form.cmdStop->hide();
  form.cmdExitServicemode->show();
  form.cmdReset->show();
  ReadDisplaySettings();
  form.cmdSave->show();
  ServiceModeActive = true;
  form.selContrast->setEnabled(true);
  form.SetContrastTimer->start();
}

void LeaveServiceMode() {
  if (!ServiceModeActive) return;
  TForm1& form = *Form1;
  form.SetContrastTimer->stop();
  CommPort.Write(ExitServiceFrame.data(), static_cast<std::int32_t>(ExitServiceFrame.size()));
  ServiceModeActive = false;
  CommPort.Close();
  form.selContrast->setEnabled(false);
  form.cmdSave->hide();
  form.selContrast->setValue(0);
}

void TForm1::cmdStopClick() {
  LeaveServiceMode();
  cmdStop->hide();
  CancelRequested = true;
  SetStatus(QString());
}

void TForm1::cmdExitServicemodeClick() {
  LeaveServiceMode();
  cmdExitServicemode->hide();
  cmdReset->hide();
  SetStatus(QString());
}

QString ReadPhoneModel() {
  if (!PollBootReady(CommPort)) return QString();
  ReplyBuffer reply{};
  ExchangeFrame(CommPort, PhoneInfoFrame, reply, kPhoneInfoReplyLength);
  const std::string text = ModelTextFromReply(reply);
  const DisplayProfile profile = ProfileForModel(text);
  Form1->selContrast->setMaximum(profile.maximum);
  SetCaption(Form1->lblBlackBlue, profile.leftCaption);
  SetCaption(Form1->lblWhite, profile.rightCaption);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void ReadDisplaySettings() {
  Form1->cmdReset->hide();
  ReplyBuffer reply{};
  const int got = ExchangeFrame(CommPort, ReadBlockFrame, reply, kReadBlockReplyLength);
  // Only a block that came whole is taken: it is what a save writes back into the phone.
  if (const auto block = BlockFromReply(reply, got)) {
    SettingsBuffer = *block;
    SettingsBufferValid = true;
    Form1->selContrast->setValue((*block)[0]);
  }
  Form1->cmdReset->show();
}
