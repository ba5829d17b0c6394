# The Debian package: `cmake --build <tree> --target deb` (make package) writes a lintian-clean, reproducible ovprintconf_<version>-<revision>_<arch>.deb.

set(OVPRINTCONF_MAINTAINER "ovprintconf developers <ovprintconf@example.org>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(OVPRINTCONF_DEB_REVISION 1 CACHE STRING "Debian revision of the package: <version>-<revision>")
add_custom_target(deb
                  COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/build_deb.sh" "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}"
                          "${PROJECT_VERSION}" "${OVPRINTCONF_DEB_REVISION}"
                          "${OVPRINTCONF_MAINTAINER}"
                  DEPENDS ovprintconf manpage completion VERBATIM USES_TERMINAL)
