// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Building the bytes a phone expects to have received, for comparing with its record.
#include <iterator>

#include "PhoneReplies.h"

namespace clitest {

template <class... Parts>
vphone::Bytes Concat(const Parts&... parts) {
  vphone::Bytes all;
  (all.insert(all.end(), std::begin(parts), std::end(parts)), ...);
  return all;
}

inline vphone::Bytes Times(std::size_t n, const vphone::Bytes& bytes) {
  vphone::Bytes all;
  for (std::size_t i = 0; i < n; ++i) all.insert(all.end(), bytes.begin(), bytes.end());
  return all;
}

}  // namespace clitest
