// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PortAlias.h"

namespace settings {

std::optional<std::string> PortAlias(const std::string&) { return std::nullopt; }

}  // namespace settings
