/*
 * Moving the slider only updates the caption; the timer later sends whatever position it finds, so
 * a quick drag skips the values between ticks. Reset reloads the phone's block before sending, and
 * save writes that block back. The port gate is held throughout, because pauses dispatch window
 * events.
 */
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/ServiceMode.h"
#include "app/TForm1.h"
#include "common/MessageBox.h"
#include "protocol/Exchange.h"
#include "protocol/ExchangeGate.h"
#include "protocol/Pause.h"

using namespace protocol;

QString ContrastCaption(int position) {
  // Position 5 gives "0x05", 127 gives "0x7F".
  return "contrast: 0x" + QString::number(position, 16).toUpper().rightJustified(2, '0');
}

void TForm1::selContrastChange() { SetCaption(lblContrast, ContrastCaption(selContrast->value())); }

void TForm1::SetContrastTimerTimer() { SendContrast(selContrast->value()); }

void SendContrast(int value) {
  // A start sets -1, so the first tick sends even position 0.
  if (value == LastContrastSent) return;
  // Counted as sent before the write: a failed value is not tried again.
  LastContrastSent = value;
  const auto frame = BuildSetContrastFrame(value);
  ExchangeGate::Hold hold(PortGate());
  CommPort.Write(frame.data(), static_cast<std::int32_t>(frame.size()));
  PauseWithEvents(kExchangePauseMs);
  CommPort.SetTimeouts(0, 0, 100, 0, 0);
  ReplyBuffer reply{};
  CommPort.Read(reply.data(), kContrastReplyLength);
  CommPort.SetTimeouts(0, 0, 500, 0, 0);
}

void TForm1::cmdResetClick() {
  ExchangeGate::Hold hold(PortGate());
  // Moves the slider to the stored contrast; after an incomplete read the slider's current
  // position is sent.
  ReadDisplaySettings();
  SendContrast(selContrast->value());
}

void TForm1::cmdSaveClick() { SaveDisplaySettings(); }

void SaveDisplaySettings() {
  // Never write a block into the phone that was not read whole from it first.
  if (!SettingsBufferValid) {
    ui::ShowMessage("display settings not read, nothing written");
    return;
  }
  ExchangeGate::Hold hold(PortGate());
  TForm1& form = *Form1;
  const QString previousStatus = form.lblStatus->text();
  form.SetStatus("writing Data");
  form.cmdReset->hide();
  ReplyBuffer reply{};
  ExchangeFrame(CommPort, WritePrepareFrame, reply, kWriteReplyLength);
  // Only byte 0 changes; the rest returns as read.
  SettingsBuffer[0] = static_cast<Byte>(form.selContrast->value() & 0xFF);
  ExchangeFrame(CommPort, BuildWriteBlockFrame(SettingsBuffer), reply, kWriteReplyLength);
  form.SetStatus(previousStatus);
  form.cmdReset->show();
}
