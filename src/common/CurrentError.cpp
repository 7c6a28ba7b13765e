// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/CurrentError.h"

#include <exception>

// Rethrows the exception being handled so that the catch clauses can sort it by type.
std::string CurrentErrorText() noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    // Building the string can itself throw, and an exception leaving a noexcept function ends the
    // program.
    try {
      return error.what();
    } catch (...) {
    }
  } catch (...) {
  }
  return {};
}
