# The man page and the bash completion, built with the driver root (and the version) filled in.

set(DRIVER_ROOT "${OVPRINTCONF_DRIVER_ROOT}")
# Installed compressed, as Debian's man pages are.
foreach(page ovprintconf.1 update-ovprintconf-models.8)
  configure_file(man/${page}.in man/${page} @ONLY)
  add_custom_command(OUTPUT man/${page}.gz
                     COMMAND gzip -9nc "${CMAKE_BINARY_DIR}/man/${page}" > "${CMAKE_BINARY_DIR}/man/${page}.gz"
                     DEPENDS "${CMAKE_BINARY_DIR}/man/${page}" VERBATIM)
  list(APPEND ov_manpages man/${page}.gz)
endforeach()
add_custom_target(manpage ALL DEPENDS ${ov_manpages})

add_executable(gen_completion completion/gen_completion.cpp)
target_link_libraries(gen_completion PRIVATE ovprintconf_tool)
function(ov_add_completion target output)
  get_filename_component(_dir "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  add_custom_command(OUTPUT "${output}"
                     COMMAND gen_completion "${PROJECT_SOURCE_DIR}/completion/ovprintconf.bash.in" "${output}"
                     DEPENDS gen_completion "${PROJECT_SOURCE_DIR}/completion/ovprintconf.bash.in" VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
ov_add_completion(completion "${CMAKE_BINARY_DIR}/completion/ovprintconf")
