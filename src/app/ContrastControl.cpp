#include "app/ServiceMode.h"
#include "app/TForm1.h"

// Work in progress.
void SendContrast(int) {}
void SaveDisplaySettings() {}
void TForm1::selContrastChange() {}
void TForm1::SetContrastTimerTimer() {}
void TForm1::cmdResetClick() {}
void TForm1::cmdSaveClick() {}
