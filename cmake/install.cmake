# Install rules: the tool, its man page and completion, and the command that makes the model commands.

include(GNUInstallDirs)

# bash-completion says where it looks; taken relative to its own prefix, so
# that the file lands under ours (it searches /usr/local/share as well).
find_package(PkgConfig QUIET)
set(_ov_completionsdir "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions")
if(PKG_CONFIG_FOUND)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=completionsdir bash-completion
                  OUTPUT_VARIABLE _ov_bc_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=prefix bash-completion
                  OUTPUT_VARIABLE _ov_bc_prefix OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_ov_bc_dir AND _ov_bc_prefix AND _ov_bc_dir MATCHES "^${_ov_bc_prefix}/(.+)$")
    set(_ov_completionsdir "${CMAKE_MATCH_1}")
  endif()
endif()
set(OVPRINTCONF_COMPLETIONSDIR "${_ov_completionsdir}" CACHE PATH "Where bash-completion looks for completions")

install(TARGETS ovprintconf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${CMAKE_BINARY_DIR}/man/ovprintconf.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${OV_COMPLETION_SCRIPT}" DESTINATION ${OVPRINTCONF_COMPLETIONSDIR} RENAME ovprintconf)

# zsh and fish: where each shell looks without being told. Debian's zsh
# searches /usr/share/zsh/vendor-completions for its packages and every zsh
# PREFIX/share/zsh/site-functions (/usr/local's among them). fish reads
# the fish/vendor_conf.d of XDG_DATA_DIRS only when that is set; without it
# (as on a new login) only its own data directory's (/usr/share/fish), and
# always its configuration directory's conf.d (/etc/fish/conf.d, Debian's
# fish 3.6 and 4.0 alike): the package's goes in the first, a /usr/local
# install's in the second. The script there registers the model commands
# found on PATH.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(_ov_zsh_dir "${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions")
else()
  set(_ov_zsh_dir "${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions")
endif()
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
  set(_ov_fish_dir "/etc/fish/conf.d")
else()
  set(_ov_fish_dir "${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_conf.d")
endif()
# Chosen afresh from the prefix on every configure (a tree installed once
# with another prefix keeps no stale choice), unless set.
set(OVPRINTCONF_ZSH_COMPLETIONSDIR "" CACHE STRING "Where zsh looks for completion functions (empty: by the prefix)")
set(OVPRINTCONF_FISH_CONFDIR "" CACHE STRING "Where fish reads the completion when it starts (empty: by the prefix)")
if(OVPRINTCONF_ZSH_COMPLETIONSDIR)
  set(_ov_zsh_dir "${OVPRINTCONF_ZSH_COMPLETIONSDIR}")
endif()
if(OVPRINTCONF_FISH_CONFDIR)
  set(_ov_fish_dir "${OVPRINTCONF_FISH_CONFDIR}")
endif()
install(FILES "${PROJECT_SOURCE_DIR}/completion/_ovprintconf" DESTINATION ${_ov_zsh_dir})
install(FILES "${PROJECT_SOURCE_DIR}/completion/ovprintconf.fish" DESTINATION ${_ov_fish_dir})

# The model commands are not made here: nothing of the build machine's
# driver root may enter what is installed or packaged. update-ovprintconf-models
# makes them where the tool is installed (make install runs it, the package
# runs it from its maintainer scripts and a trigger on the driver root).
set(COMPLETIONSDIR "${OVPRINTCONF_COMPLETIONSDIR}")
configure_file(packaging/update-ovprintconf-models.in update-ovprintconf-models @ONLY)
install(PROGRAMS "${CMAKE_BINARY_DIR}/update-ovprintconf-models" DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES "${CMAKE_BINARY_DIR}/man/update-ovprintconf-models.8.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)

# bash-completion finds completions under a prefix of its own search path
# (XDG_DATA_DIRS, which holds /usr/local/share and /usr/share by default).
install(CODE "
  if(NOT \"\${CMAKE_INSTALL_PREFIX}\" MATCHES \"^/usr(/local)?$\")
    message(STATUS \"Note: for tab completion from \${CMAKE_INSTALL_PREFIX}, add \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR} to XDG_DATA_DIRS (for example in ~/.bashrc: export XDG_DATA_DIRS=\\\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}:\\\${XDG_DATA_DIRS:-/usr/local/share:/usr/share}\\\")\")
  endif()")
