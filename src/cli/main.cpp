// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast-cli: the phone session for scripts, shells and repair benches.
#include <iostream>

#include "cli/Commands.h"

int main(int argc, char** argv) { return cli::Main(argc, argv, {std::cout, std::cerr}); }
