// Placeholder until Linux discovery lands.
#include "serial/PortList.h"

namespace serial {
std::vector<std::string> PlatformPortEntries() { return {}; }
}  // namespace serial
