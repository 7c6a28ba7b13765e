// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"
#include "cli/PortChoice.h"
#include "cli/PortDetails.h"

namespace cli {

CommandResult Ports(const Options& options, Streams streams, trace::TraceFile* trace) {
  const auto entries = DetectedPorts();
  if (trace) trace->Write("ports", {{"entries", entries}});
  if (entries.empty()) streams.err << ErrorLine("no serial port found") << '\n';
  const auto consoles = SystemConsoles();
  streams.out << (options.json ? PortsJson(entries, PlatformPortDetails(), consoles)
                               : PortsText(entries, consoles))
              << std::flush;
  return {};
}

}  // namespace cli
