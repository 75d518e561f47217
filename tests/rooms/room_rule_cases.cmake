# The rooms' rules judged on a small tree in WORK_DIR: one room's file includes one header, and
# the check finds nothing or the named fault.
include(${CMAKE_CURRENT_LIST_DIR}/room_rules.cmake)

set(tree ${WORK_DIR}/tree)
file(REMOVE_RECURSE ${tree})
foreach(room platform platform/qt link terminal terminal/qt resources shell cli)
  file(WRITE ${tree}/src/${room}/room.h "#pragma once\n")
endforeach()
file(WRITE ${tree}/src/resources/version.h "#pragma once\n#include <array>\n")
file(WRITE ${tree}/src/resources/images.h "#pragma once\n#include <QImage>\n")
file(WRITE ${tree}/src/resources/table.h "#pragma once\n#include \"resources/images.h\"\n")
file(WRITE ${tree}/corvexusb/include/CorvexUsb.h "#pragma once\n")
file(WRITE ${tree}/corvexusb/src/dispatch/backend.h "#pragma once\n")

# file | the include line | "" when allowed, else a part of the expected complaint
set(cases
  "src/link/case.cpp|#include \"platform/room.h\"|"
  "src/link/case.cpp|#include \"CorvexUsb.h\"|"
  "src/link/case.cpp|#include <QString>|the link room is free of Qt"
  "src/link/case.cpp|  #  include <QtCore/QString>|the link room is free of Qt"
  "src/link/case.cpp|// #include <QString>|"
  "src/link/case.cpp|#include \"terminal/room.h\"|the link room may not include the terminal room"
  "src/link/case.cpp|#include \"../terminal/room.h\"|may not include the terminal room"
  "src/link/case.cpp|#include \"room.h\"|"
  "src/platform/case.h|#include \"link/room.h\"|the platform room may not include the link room"
  "src/platform/case.h|#include \"CorvexUsb.h\"|may not include the corvexusb room"
  "src/platform/case.h|#include <QObject>|the platform room is free of Qt"
  "src/platform/qt/case.cpp|#include <QObject>|"
  "src/platform/qt/case.cpp|#include \"platform/room.h\"|"
  "src/platform/qt/case.cpp|#include \"terminal/room.h\"|may not include the terminal room"
  "src/terminal/case.cpp|#include \"link/room.h\"|"
  "src/terminal/case.cpp|#include \"platform/room.h\"|"
  "src/terminal/case.cpp|#include \"terminal/qt/room.h\"|may not include the terminal/qt room"
  "src/terminal/case.cpp|#include \"shell/room.h\"|may not include the shell room"
  "src/terminal/case.cpp|#include \"CorvexUsb.h\"|may not include the corvexusb room"
  "src/terminal/case.cpp|#include <QWidget>|the terminal room is free of Qt"
  "src/terminal/qt/case.cpp|#include <QWidget>|"
  "src/terminal/qt/case.cpp|#include \"terminal/room.h\"|"
  "src/terminal/qt/case.cpp|#include \"resources/room.h\"|may not include the resources room"
  "src/resources/case.cpp|#include \"platform/room.h\"|"
  "src/resources/case.cpp|#include \"link/room.h\"|may not include the link room"
  "src/shell/case.cpp|#include \"terminal/qt/room.h\"|"
  "src/shell/case.cpp|#include \"resources/images.h\"|"
  "src/shell/case.cpp|#include \"CorvexUsb.h\"|"
  "src/cli/case.cpp|#include \"link/room.h\"|"
  "src/cli/case.cpp|#include \"resources/version.h\"|"
  "src/cli/case.cpp|#include \"resources/images.h\"|free of Qt, and this reaches <QImage>"
  "src/cli/case.cpp|#include \"resources/table.h\"|reaches <QImage> through \"resources/images.h\""
  "src/cli/case.cpp|#include \"terminal/room.h\"|the cli room may not include the terminal room"
  "src/cli/case.cpp|#include \"shell/room.h\"|may not include the shell room"
  "corvexusb/src/sim/case.cpp|#include \"dispatch/backend.h\"|"
  "corvexusb/src/dispatch/case.cpp|#include \"backend.h\"|"
  "corvexusb/src/usb/case.cpp|#include \"CorvexUsb.h\"|"
  "corvexusb/src/sim/case.cpp|#include \"platform/room.h\"|the corvexusb room may not include the platform room"
  "corvexusb/src/usb/case.cpp|#include \"../../../src/link/room.h\"|may not include the link room"
  "corvexusb/src/model/case.cpp|#include <QString>|the corvexusb room is free of Qt"
)

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 path)
  list(GET fields 1 line)
  list(LENGTH fields length)
  set(expected "")
  if(length GREATER 2)
    list(GET fields 2 expected)
  endif()
  file(WRITE ${tree}/${path} "${line}\n")
  room_rules_violations(${tree} found)
  file(REMOVE ${tree}/${path})
  if(expected STREQUAL "")
    if(NOT found STREQUAL "")
      list(APPEND failures "${path} with ${line}: expected no complaint, got: ${found}")
    endif()
  else()
    string(FIND "${found}" "${expected}" at)
    list(LENGTH found complaints)
    if(at EQUAL -1 OR NOT complaints EQUAL 1)
      list(APPEND failures "${path} with ${line}: expected \"${expected}\", got: ${found}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " listed)
  message(FATAL_ERROR "the rooms' rules judged wrongly:\n  ${listed}")
endif()
