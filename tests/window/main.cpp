// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "qt/Application.h"

// The program's own application object, so that errors escaping handlers are caught as
// in the program; no display needed.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);  // tests close many windows
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
