// Placeholder.
#include "settings/SettingsFile.h"
