# Turns the Public Suffix List into the rules that the library looks host names up in: one quoted rule a line,
# sorted bytewise, so that the library can search them without building anything at run time. The list spells
# most international rules in Unicode, while host names arrive in their ASCII (IDNA) spelling, so each such
# rule is held in both, spelled by the IDNA2008 converter of the build machine (libidn2's idn2).
# Usage: cmake -DLIST=public_suffix_list.dat -DIDN2=/usr/bin/idn2 -DOUTPUT=rules.inc -P public_suffix.cmake
file(STRINGS "${LIST}" lines ENCODING UTF-8)
set(rules)
set(international)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^//")
    continue()
  endif()
  # A rule ends at the first white space; what follows is comment.
  string(REGEX REPLACE "[ \t].*$" "" rule "${line}")
  list(APPEND rules "${rule}")
  if(NOT rule MATCHES "^[!*.0-9a-z-]*$")
    list(APPEND international "${rule}")
  endif()
endforeach()

# The converter reads one name a line and stops at the first that it cannot spell, so the count tells. A
# wildcard's "*." and an exception's "!" are no part of a name: they are taken off and put back.
set(names)
foreach(rule IN LISTS international)
  string(REGEX REPLACE "^(!|\\*\\.)" "" name "${rule}")
  list(APPEND names "${name}")
endforeach()
list(JOIN names "\n" input)
file(WRITE "${OUTPUT}.names" "${input}\n")
set(ENV{LC_ALL} C.UTF-8)  # The converter reads names in the charset of the locale.
execute_process(COMMAND "${IDN2}" --quiet INPUT_FILE "${OUTPUT}.names" OUTPUT_VARIABLE spelled
  ERROR_VARIABLE failure RESULT_VARIABLE status)
file(REMOVE "${OUTPUT}.names")
string(STRIP "${spelled}" spelled)
string(REPLACE "\n" ";" spelled "${spelled}")
list(LENGTH international expected)
list(LENGTH spelled got)
if(NOT status EQUAL 0 OR NOT got EQUAL expected)
  message(FATAL_ERROR "${IDN2} spelled ${got} of ${expected} international rules in ASCII: ${failure}")
endif()
foreach(rule ascii IN ZIP_LISTS international spelled)
  string(REGEX MATCH "^(!|\\*\\.)" mark "${rule}")
  list(APPEND rules "${mark}${ascii}")
endforeach()

list(REMOVE_DUPLICATES rules)
list(SORT rules COMPARE STRING)
set(text "// Generated from the Public Suffix List by cmake/public_suffix.cmake.\n")
foreach(rule IN LISTS rules)
  string(APPEND text "\"${rule}\",\n")
endforeach()
file(WRITE "${OUTPUT}.part" "${text}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
