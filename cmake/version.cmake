# The version has one source, debian/changelog: the package, the tool's
# --version and the man pages cannot disagree. Its first entry must read
# "ovprintconf (X.Y.Z...)".
function(ov_version_from_changelog changelog out_var)
  file(STRINGS "${changelog}" first_line LIMIT_COUNT 1)
  if(NOT first_line MATCHES "^ovprintconf \\(([0-9]+\\.[0-9]+\\.[0-9]+)[^)]*\\) ")
    message(FATAL_ERROR "${changelog}: the first line must start \"ovprintconf (X.Y.Z)\", not: ${first_line}")
  endif()
  set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
