// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast-cli on Windows: the arguments as the user typed them. The C runtime's
// narrow argv is in the ANSI code page, where every letter outside it (a port text in
// Cyrillic or CJK) has become '?'. The entry is wmain, so the runtime hands over the wide
// command line already split, and the tool takes it on in UTF-8 like all its other text.
//
// The tool links nothing of shell32, user32 or gdi32 (the test command checks the import
// table): Windows sends CTRL_LOGOFF_EVENT and CTRL_SHUTDOWN_EVENT only to console
// processes that have not loaded user32 or gdi32, and those two events are what lets
// the phone go when the user logs off during `set` or `adjust`.
#include <iostream>

#include "cli/Commands.h"
#include "cli/ConsoleText.h"
#include "common/WideArguments.h"

int wmain(int argc, wchar_t** argv) {
  const wintext::WideArguments arguments(argc, argv);
  cli::ConsoleText console(std::cout, std::cerr);
  return cli::Main(arguments.argc(), arguments.argv(), {std::cout, std::cerr});
}
