// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the session keeps a copy of every display block it has proven, before any save
// can change the block in the phone: a phone's EEPROM holds no second copy, and a block
// written wrong is otherwise lost for good.
#include <string>

#include "protocol/Frames.h"

namespace session {

class BlockKeeper {
 public:
  virtual ~BlockKeeper() = default;
  // Keeps the block read from a phone that sent this model text (raw, possibly empty when
  // the model is unknown). Returns "" once a copy is kept, else why none could be.
  virtual std::string Keep(const std::string& model, const protocol::DisplayBlock& block) = 0;
};

}  // namespace session
