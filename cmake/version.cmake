# The one upstream version: the tool's --version and --json, the man pages,
# make dist, NEWS.md and the Debian package follow it (tests/version_test.sh
# holds them together). Between two releases OVPRINTCONF_RELEASED is empty
# and the version carries the mark ~dev and, in its build part, the commit
# it was built from: 1.2.1~dev+20270105030112.ga9c66dd0f1 (the commit's
# time in UTC, then its hash), so that no two commits share a version and a
# later commit's sorts after an earlier one's. 1.2.1~dev+... comes after
# 1.2.0 and before whichever release is next (1.2.1, 1.3.0 or 2.0.0), for
# dpkg and for the Ansible collection alike. A release is the one commit
# that sets the date here, with NEWS.md's entry of the same date; the commit
# after it moves the version on. docs/releasing.md says the steps.
set(OVPRINTCONF_BASE_VERSION 1.3.0)
set(OVPRINTCONF_RELEASED "2027-01-05")

# The commit of this tree: in an unpacked release tarball, the file make
# dist writes into it ("TIME HASH"), even where the tree was made a
# repository of its own (the package build's); else from git in a clone;
# empty in neither.
set(OVPRINTCONF_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/..")
get_filename_component(OVPRINTCONF_SOURCE_DIR "${OVPRINTCONF_SOURCE_DIR}" REALPATH)
set(OVPRINTCONF_COMMIT "")
find_program(OV_GIT git)
if(EXISTS "${OVPRINTCONF_SOURCE_DIR}/cmake/tarball-commit.txt")
  file(STRINGS "${OVPRINTCONF_SOURCE_DIR}/cmake/tarball-commit.txt" OVPRINTCONF_COMMIT LIMIT_COUNT 1)
elseif(OV_GIT AND EXISTS "${OVPRINTCONF_SOURCE_DIR}/.git")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${OV_GIT}" -C "${OVPRINTCONF_SOURCE_DIR}" log -1
                          --date=format-local:%Y%m%d%H%M%S --format=%cd\ %H
                  OUTPUT_VARIABLE OVPRINTCONF_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # A new commit or checkout configures the tree again.
  execute_process(COMMAND "${OV_GIT}" -C "${OVPRINTCONF_SOURCE_DIR}" rev-parse --absolute-git-dir
                  OUTPUT_VARIABLE OV_GIT_DIR OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT CMAKE_SCRIPT_MODE_FILE AND EXISTS "${OV_GIT_DIR}/logs/HEAD")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${OV_GIT_DIR}/logs/HEAD")
  endif()
endif()
if(NOT OVPRINTCONF_COMMIT MATCHES "^[0-9]+ [0-9a-f]+$")
  set(OVPRINTCONF_COMMIT "")
endif()

if(OVPRINTCONF_RELEASED)
  set(OVPRINTCONF_VERSION "${OVPRINTCONF_BASE_VERSION}")
  set(OVPRINTCONF_RELEASE_DATE "${OVPRINTCONF_RELEASED}")
else()
  set(OVPRINTCONF_VERSION "${OVPRINTCONF_BASE_VERSION}~dev")
  if(OVPRINTCONF_COMMIT)
    string(REGEX REPLACE "^([0-9]+) (..........).*" "\\1.g\\2" OV_BUILD "${OVPRINTCONF_COMMIT}")
    string(APPEND OVPRINTCONF_VERSION "+${OV_BUILD}")
  endif()
  set(OVPRINTCONF_RELEASE_DATE "unreleased")
endif()

# cmake -P cmake/version.cmake prints the version, for the scripts.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${OVPRINTCONF_VERSION}")
endif()
