# The one upstream version: the tool's --version and --json, the man pages,
# make dist, NEWS.md and the Debian package follow it (tests/version_test.sh
# holds them together). Between two releases OVPRINTCONF_RELEASED is empty
# and the version carries the mark ~dev: 1.1.1~dev comes after 1.1.0 and
# before whichever release is next (1.1.1, 1.2.0 or 2.0.0), for dpkg and for
# the Ansible collection alike. A release is the one commit that sets the
# date here, with NEWS.md's entry of the same date; the commit after it
# moves the version on. docs/releasing.md says the steps.
set(OVPRINTCONF_BASE_VERSION 1.2.1)
set(OVPRINTCONF_RELEASED "")

if(OVPRINTCONF_RELEASED)
  set(OVPRINTCONF_VERSION "${OVPRINTCONF_BASE_VERSION}")
  set(OVPRINTCONF_RELEASE_DATE "${OVPRINTCONF_RELEASED}")
else()
  set(OVPRINTCONF_VERSION "${OVPRINTCONF_BASE_VERSION}~dev")
  set(OVPRINTCONF_RELEASE_DATE "unreleased")
endif()

# cmake -P cmake/version.cmake prints the version, for the scripts.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${OVPRINTCONF_VERSION}")
endif()
