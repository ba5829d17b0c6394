// Build settings of one ovprintconf executable. The installed tool reads no
// environment variable and no configuration file: the driver root is fixed
// when the tool is built.
#include "tool/ovprintconf.h"

#ifndef OVPRINTCONF_DRIVER_ROOT
#define OVPRINTCONF_DRIVER_ROOT "/opt/orvane"
#endif
#ifndef OVPRINTCONF_LOCK_TIMEOUT_MS
#define OVPRINTCONF_LOCK_TIMEOUT_MS 10000
#endif

namespace ov {
const char* const kDriverRoot = OVPRINTCONF_DRIVER_ROOT;
const int kLockTimeoutMs = OVPRINTCONF_LOCK_TIMEOUT_MS;
}  // namespace ov
