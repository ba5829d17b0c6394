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

# zsh and fish: each shell's vendor directory. Debian's zsh searches
# /usr/share/zsh/vendor-completions for its packages and every zsh
# PREFIX/share/zsh/site-functions; fish reads each fish/vendor_conf.d of
# XDG_DATA_DIRS when it starts (/usr/local/share and /usr/share by default),
# and the script there registers the model commands found on PATH.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(_ov_zsh_dir "${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions")
else()
  set(_ov_zsh_dir "${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions")
endif()
set(OVPRINTCONF_ZSH_COMPLETIONSDIR "${_ov_zsh_dir}" CACHE PATH "Where zsh looks for completion functions")
set(OVPRINTCONF_FISH_CONFDIR "${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_conf.d" CACHE PATH
    "Where fish reads the configuration of installed packages")
install(FILES "${PROJECT_SOURCE_DIR}/completion/_ovprintconf" DESTINATION ${OVPRINTCONF_ZSH_COMPLETIONSDIR})
install(FILES "${PROJECT_SOURCE_DIR}/completion/ovprintconf.fish" DESTINATION ${OVPRINTCONF_FISH_CONFDIR})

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
