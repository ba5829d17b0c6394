# The catalogues of what the tool tells people, one text domain
# ("ovprintconf"): the template from the marked sources, each po/LANG.po
# compiled into the build tree's locale directory (which the tests and the
# demo use) and installed. The gettext tools are needed to build only; the
# C library reads the catalogues.
find_program(OV_XGETTEXT xgettext REQUIRED)
find_program(OV_MSGFMT msgfmt REQUIRED)
find_program(OV_MSGMERGE msgmerge REQUIRED)

set(OV_LANGUAGES ja)
set(OV_BUILD_LOCALE_DIR "${CMAKE_BINARY_DIR}/locale")

# The template, made afresh when a marked source changes; the checked-in
# po/ovprintconf.pot must equal it (the catalogue test says so).
file(GLOB ov_marked_sources CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tool/*.cpp")
list(SORT ov_marked_sources)
list(APPEND ov_marked_sources examples/demo.sh)
list(TRANSFORM ov_marked_sources PREPEND "${PROJECT_SOURCE_DIR}/" OUTPUT_VARIABLE ov_marked_paths)
set(OV_POT "${CMAKE_BINARY_DIR}/po/ovprintconf.pot")
add_custom_command(OUTPUT "${OV_POT}"
                   COMMAND ${CMAKE_COMMAND} "-DXGETTEXT=${OV_XGETTEXT}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
                           "-DOUTPUT=${OV_POT}" "-DSOURCES=${ov_marked_sources}" -P
                           "${PROJECT_SOURCE_DIR}/cmake/make_pot.cmake"
                   DEPENDS ${ov_marked_paths} "${PROJECT_SOURCE_DIR}/cmake/make_pot.cmake" VERBATIM)

set(ov_catalogues "${OV_POT}")
foreach(lang IN LISTS OV_LANGUAGES)
  set(mo "${OV_BUILD_LOCALE_DIR}/${lang}/LC_MESSAGES/ovprintconf.mo")
  add_custom_command(OUTPUT "${mo}"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${OV_BUILD_LOCALE_DIR}/${lang}/LC_MESSAGES"
                     COMMAND ${OV_MSGFMT} --check -o "${mo}" "${PROJECT_SOURCE_DIR}/po/${lang}.po"
                     DEPENDS "${PROJECT_SOURCE_DIR}/po/${lang}.po" VERBATIM)
  list(APPEND ov_catalogues "${mo}")
  install(FILES "${mo}" DESTINATION "${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES")
endforeach()
add_custom_target(catalogues ALL DEPENDS ${ov_catalogues})

# make po: the checked-in template from the sources as they are, and each
# catalogue merged with it; what is new or changed is then untranslated or
# fuzzy there, and the catalogue test names it until it is translated.
set(ov_merge_commands)
foreach(lang IN LISTS OV_LANGUAGES)
  list(APPEND ov_merge_commands COMMAND ${OV_MSGMERGE} --quiet --update --backup=none --previous --add-location=file
       "${PROJECT_SOURCE_DIR}/po/${lang}.po" "${PROJECT_SOURCE_DIR}/po/ovprintconf.pot")
endforeach()
add_custom_target(po-update
                  COMMAND ${CMAKE_COMMAND} -E copy "${OV_POT}" "${PROJECT_SOURCE_DIR}/po/ovprintconf.pot"
                  ${ov_merge_commands}
                  DEPENDS "${OV_POT}" VERBATIM)
