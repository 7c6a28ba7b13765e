#include "app/ServiceMode.h"

#include "app/TForm1.h"

TATCommand CommPort;
protocol::DisplayBlock SettingsBuffer{};
bool CancelRequested = false;
bool ServiceModeActive = false;
int LastContrastSent = 0;
bool SettingsBufferValid = false;

// Work in progress.
void StartServiceMode() {}
void LeaveServiceMode() {}
QString ReadPhoneModel() { return {}; }
void ReadDisplaySettings() {}
void TForm1::cmdStartBootClick() {}
void TForm1::cmdStopClick() {}
void TForm1::cmdExitServicemodeClick() {}
