// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast-cli on Windows: the arguments as the user typed them. The C runtime's
// argv is in the ANSI code page, where every letter outside it (a port text in Cyrillic or
// CJK) has become '?'. The tool takes its arguments from the wide command line instead,
// split by CommandLineToArgvW, and hands them on in UTF-8 like all its other text.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "common/WinText.h"

int main() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) {
    std::fprintf(stderr, "phone-contrast-cli: cannot read the command line (error %lu)\n", GetLastError());
    return cli::kFailure;
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(wintext::Utf8(wide[i]));
  LocalFree(wide);

  std::vector<const char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  return cli::Main(count, argv.data(), {std::cout, std::cerr});
}
