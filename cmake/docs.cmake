# The man pages, built with the driver root (and the version) filled in, and the bash completion.

set(DRIVER_ROOT "${OVPRINTCONF_DRIVER_ROOT}")
# Where the installed tool finds its catalogues.
set(LOCALEDIR "${CMAKE_INSTALL_FULL_LOCALEDIR}")
# The lock wait as the build sets it, in the page's words.
math(EXPR _ov_wait_s "${OVPRINTCONF_LOCK_TIMEOUT_MS} / 1000")
math(EXPR _ov_wait_ms "${OVPRINTCONF_LOCK_TIMEOUT_MS} % 1000")
if(_ov_wait_ms EQUAL 0 AND _ov_wait_s EQUAL 1)
  set(LOCK_WAIT "1 second")
elseif(_ov_wait_ms EQUAL 0)
  set(LOCK_WAIT "${_ov_wait_s} seconds")
else()
  set(LOCK_WAIT "${OVPRINTCONF_LOCK_TIMEOUT_MS} milliseconds")
endif()
# Installed compressed, as Debian's man pages are.
foreach(page ovprintconf.1 update-ovprintconf-models.8)
  configure_file(man/${page}.in man/${page} @ONLY)
  add_custom_command(OUTPUT man/${page}.gz
                     COMMAND gzip -9nc "${CMAKE_BINARY_DIR}/man/${page}" > "${CMAKE_BINARY_DIR}/man/${page}.gz"
                     DEPENDS "${CMAKE_BINARY_DIR}/man/${page}" VERBATIM)
  list(APPEND ov_manpages man/${page}.gz)
endforeach()
add_custom_target(manpage ALL DEPENDS ${ov_manpages})

# The bash completion is a plain script: it asks the tool for everything it
# offers, so nothing is built for it.
set(OV_COMPLETION_SCRIPT "${PROJECT_SOURCE_DIR}/completion/ovprintconf.bash")
