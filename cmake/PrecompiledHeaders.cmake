# Most of a window file's or a test's compile time goes into parsing Qt's and googletest's
# headers again for every file. Parsing them once per target keeps a cold build on two cores
# within the CI budget. The Qt-free libraries get no precompiled header, so a missing include
# there still fails the build.
#
# Only the Debug build (the tests' build) takes them by default: with optimisation, GCC 12 sees
# through the precompiled standard library into inlined string code and warns falsely.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(TARVEL_PCH "Precompile the third-party headers of the window libraries and the tests"
       ${pch_default})

set(TARVEL_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QDialog> <QImage> <QLabel>
    <QLineEdit> <QPainter> <QPushButton> <QString> <QTreeWidget> <QWidget>)

# tq_precompile(<target> [QT] [TEST]): QT adds Qt's widget headers, TEST googletest's (and
# QTest's when both are given).
function(tq_precompile target)
  cmake_parse_arguments(ARG "QT;TEST" "" "" ${ARGN})
  if(NOT TARVEL_PCH)
    return()
  endif()
  set(headers)
  if(ARG_TEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  if(ARG_QT)
    list(APPEND headers ${TARVEL_PCH_QT})
    if(ARG_TEST)
      list(APPEND headers <QTest>)
    endif()
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
