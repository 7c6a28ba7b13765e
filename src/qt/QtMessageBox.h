#pragma once
// Shows the program's message boxes as Qt dialogs.
void InstallQtMessageBoxes();
