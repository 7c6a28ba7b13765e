// SPDX-License-Identifier: GPL-3.0-or-later
// The holder search on a real pseudo-terminal of this process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "serial/PortHolders.h"

namespace {

// Looks for one pid among the holders, so further entries in the list don't matter.
bool Holds(const std::vector<serial::PortHolder>& holders, long pid) {
  return std::any_of(holders.begin(), holders.end(),
                     [pid](const serial::PortHolder& h) { return h.pid == pid; });
}

TEST(PortHoldersLinuxTest, FindsThisProcessOnItsOwnTerminalUnlessOnlyThroughItsOpen) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  // The slave side can't be opened until the master has been unlocked.
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slavePath = ::ptsname(master);
  const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);

  // With -1 no descriptor is left out, so the slave opened above counts.
  EXPECT_TRUE(Holds(serial::FindPortHolders(slavePath, -1), ::getpid()));
  // Leaving out that descriptor removes this process: the master, still open, is no holder of the
  // slave's path.
  EXPECT_FALSE(Holds(serial::FindPortHolders(slavePath, slave), ::getpid()))
      << "the open under way is not a holder";
  EXPECT_TRUE(serial::FindPortHolders("/no/such/device", -1).empty());

  ::close(slave);
  ::close(master);
}

}  // namespace
