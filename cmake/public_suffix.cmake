# Turns the Public Suffix List into the rules that the library looks host names up in: one quoted rule a line,
# sorted bytewise, so that the library can search them without building anything at run time.
# Usage: cmake -DLIST=public_suffix_list.dat -DOUTPUT=rules.inc -P public_suffix.cmake
file(STRINGS "${LIST}" lines ENCODING UTF-8)
set(rules)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^//")
    continue()
  endif()
  # A rule ends at the first white space; what follows is comment.
  string(REGEX REPLACE "[ \t].*$" "" rule "${line}")
  list(APPEND rules "${rule}")
endforeach()
list(REMOVE_DUPLICATES rules)
list(SORT rules COMPARE STRING)
set(text "// Generated from the Public Suffix List by cmake/public_suffix.cmake.\n")
foreach(rule IN LISTS rules)
  string(APPEND text "\"${rule}\",\n")
endforeach()
file(WRITE "${OUTPUT}.part" "${text}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
