// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message of the exception being handled, for the error box every front-end shows
// when a handler fails; empty when it carries none. Call only inside a catch block.
#include <string>

std::string CurrentErrorText() noexcept;
