#include "tool/run.h"

int main(int argc, char** argv) {
    // Each executable may be built with a driver root, a lock wait and a
    // catalogue directory of its own (the tests' and the demo's); otherwise
    // the configured defaults.
    ov::ToolConfig config;
#ifdef OVPRINTCONF_DRIVER_ROOT
    config.pszDriverRoot = OVPRINTCONF_DRIVER_ROOT;
#endif
#ifdef OVPRINTCONF_LOCALE_DIR
    config.pszLocaleDir = OVPRINTCONF_LOCALE_DIR;
#endif
#ifdef OVPRINTCONF_LOCK_TIMEOUT_MS
    config.nLockTimeoutMs = OVPRINTCONF_LOCK_TIMEOUT_MS;
#endif
    return ov::RunOvPrintConf(argc, argv, config);
}
