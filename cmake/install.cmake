# Install rules: the tool, one ovprintconf_<model> link per model (with its man page and completion), the man page, the completion.

include(GNUInstallDirs)

# The models: OVPRINTCONF_MODELS when set (blanks or semicolons between
# names), else those whose capability files the driver root holds now,
# found afresh at every configure.
set(OVPRINTCONF_MODELS "" CACHE STRING "Models to install an ovprintconf_<model> link for; empty: those found under the driver root")
string(REGEX REPLACE "[ \t]+" ";" _ov_models "${OVPRINTCONF_MODELS}")
list(REMOVE_ITEM _ov_models "")
if(NOT _ov_models)
  file(GLOB _ov_funcs LIST_DIRECTORIES false "${OVPRINTCONF_DRIVER_ROOT}/*/bin/inf/ov*func")
  foreach(_func IN LISTS _ov_funcs)
    string(REGEX MATCH "([^/]+)/bin/inf/ov([^/]+)func$" _ "${_func}")
    if(CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
      list(APPEND _ov_models "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
list(SORT _ov_models)
set(OV_INSTALL_MODELS "${_ov_models}")
message(STATUS "ovprintconf: links for the models: ${OV_INSTALL_MODELS}")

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
install(FILES "${CMAKE_BINARY_DIR}/completion/ovprintconf" DESTINATION ${OVPRINTCONF_COMPLETIONSDIR})

# One relative symbolic link named after the model in each of the three
# places, so that `ovprintconf_<model>`, `man ovprintconf_<model>` and its
# completion all work.
foreach(_model IN LISTS OV_INSTALL_MODELS)
  foreach(_place "${CMAKE_INSTALL_BINDIR}|ovprintconf_${_model}|ovprintconf"
                 "${OVPRINTCONF_COMPLETIONSDIR}|ovprintconf_${_model}|ovprintconf"
                 "${CMAKE_INSTALL_MANDIR}/man1|ovprintconf_${_model}.1.gz|ovprintconf.1.gz")
    string(REPLACE "|" ";" _place "${_place}")
    list(GET _place 0 _dir)
    list(GET _place 1 _name)
    list(GET _place 2 _target)
    install(CODE "
      set(_dir \"\$ENV{DESTDIR}${_dir}\")
      if(NOT IS_ABSOLUTE \"${_dir}\")
        set(_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_dir}\")
      endif()
      message(STATUS \"Installing: \${_dir}/${_name}\")
      file(CREATE_LINK ${_target} \"\${_dir}/${_name}\" SYMBOLIC)")
  endforeach()
endforeach()

# bash-completion finds completions under a prefix of its own search path
# (XDG_DATA_DIRS, which holds /usr/local/share and /usr/share by default).
install(CODE "
  if(NOT \"\${CMAKE_INSTALL_PREFIX}\" MATCHES \"^/usr(/local)?$\")
    message(STATUS \"Note: for tab completion from \${CMAKE_INSTALL_PREFIX}, add \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR} to XDG_DATA_DIRS (for example in ~/.bashrc: export XDG_DATA_DIRS=\\\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}:\\\${XDG_DATA_DIRS:-/usr/local/share:/usr/share}\\\")\")
  endif()")
