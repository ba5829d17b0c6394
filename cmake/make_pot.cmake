# cmake -DXGETTEXT=... -DSOURCE_DIR=... -DOUTPUT=... -DSOURCES=a;b -P make_pot.cmake
# The template of the catalogues from the marked sources: _() and N_() in
# the C++ (their texts are c-format where they go to Fill), gettext, say and
# step in the shell scripts (say's are printf formats). File names without line numbers and no creation date, so
# that the template changes only when a text does.
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${XGETTEXT}" --from-code=UTF-8 --add-location=file --package-name=ovprintconf
                        --msgid-bugs-address=ovprintconf@example.org --force-po --add-comments=TRANSLATORS: -k_ -kN_ --flag=_:1:pass-c-format
                        --flag=N_:1:pass-c-format --flag=Fill:1:c-format -ksay -kstep --flag=say:1:c-format -o "${OUTPUT}.new" ${SOURCES}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
file(READ "${OUTPUT}.new" text)
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
file(REMOVE "${OUTPUT}.new")
