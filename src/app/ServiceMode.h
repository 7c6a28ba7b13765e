#pragma once
// The service-mode state of the application and the operations that bring the phone into
// service mode, identify it, and take it out again. They act on Form1's controls.
#include <QString>

#include "protocol/Frames.h"
#include "serial/TCommPort.h"

extern TATCommand CommPort;                      // the application's one serial port
extern protocol::DisplayBlock SettingsBuffer;    // the phone's display block as last read
extern bool CancelRequested;                     // ends a boot that waits in its loops
extern bool ServiceModeActive;
extern int LastContrastSent;                     // -1: nothing sent since this start
// SettingsBuffer holds a block that a read since the current start delivered whole;
// only such a block may be written back into the phone.
extern bool SettingsBufferValid;

void StartServiceMode();
void LeaveServiceMode();
QString ReadPhoneModel();
void ReadDisplaySettings();
void SendContrast(int value);
void SaveDisplaySettings();

// "contrast: 0x" and the position as at least two upper-case hex digits.
QString ContrastCaption(int position);
