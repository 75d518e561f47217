# Fails when an include under SOURCE_DIR breaks the rooms' rules (room_rules.cmake), naming each.
include(${CMAKE_CURRENT_LIST_DIR}/room_rules.cmake)

room_rules_violations(${SOURCE_DIR} violations)
list(LENGTH violations count)
if(count GREATER 0)
  list(JOIN violations "\n  " listed)
  message(FATAL_ERROR "${count} include(s) break the rooms' rules:\n  ${listed}")
endif()
