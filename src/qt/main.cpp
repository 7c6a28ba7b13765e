// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/Startup.h"

// Hands over the command line; RunApplication's result is the exit code.
int main(int argc, char** argv) { return RunApplication(argc, argv); }
