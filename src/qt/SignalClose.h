#pragma once
// SIGINT, SIGTERM and SIGHUP (Ctrl-C in the terminal, kill, a logout) close the window as
// its close box does: the phone is let go, the settings are stored, and the program ends
// with exit code 0.
class QWidget;

void CloseOnSignals(QWidget& window);
