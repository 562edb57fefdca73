# Precompiled third-party headers. Most of a build's time goes into parsing
# Qt, GoogleTest and CLI11 over and over: a Qt source spends three quarters
# of its compile there. Each set below is compiled once by the target that
# owns it and reused by the targets built with the same flags.
#
#   sotra_precompiled_headers(<target> <set>)                  owns a set
#   sotra_precompiled_headers(<target> <set> REUSE_FROM <owner>)
#
# -DSOTRA_PRECOMPILED_HEADERS=OFF builds without them (to check that every
# source includes what it uses).
option(SOTRA_PRECOMPILED_HEADERS "Precompile the Qt, GoogleTest and CLI11 headers" ON)

set(SOTRA_PCH_STD <algorithm> <chrono> <cstdint> <functional> <memory> <optional> <string>
    <string_view> <vector>)
set(SOTRA_PCH_QT ${SOTRA_PCH_STD}
    <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo>
    <QtCore/QLocale> <QtCore/QObject> <QtCore/QPointer> <QtCore/QSettings> <QtCore/QString>
    <QtCore/QStringList> <QtCore/QTimer> <QtGui/QAction> <QtGui/QColor> <QtGui/QIcon>
    <QtGui/QPainter> <QtGui/QPixmap> <QtWidgets/QApplication> <QtWidgets/QCheckBox>
    <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QMenu>
    <QtWidgets/QMessageBox> <QtWidgets/QPushButton> <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)
# The window's sources add the chart where it is built.
set(SOTRA_PCH_QT_WINDOW ${SOTRA_PCH_QT})
if(SOTRA_BUILD_HISTORY_CHART)
  list(APPEND SOTRA_PCH_QT_WINDOW <QtCharts/QChart> <QtCharts/QChartView> <QtCharts/QLineSeries>)
endif()
set(SOTRA_PCH_QT_TEST ${SOTRA_PCH_QT_WINDOW} <QtCore/QTemporaryDir> <QtTest/QSignalSpy> <QtTest/QTest>)
set(SOTRA_PCH_QT_WIDGETS_TEST ${SOTRA_PCH_QT} <QtTest/QTest>)
set(SOTRA_PCH_GTEST ${SOTRA_PCH_STD} <gtest/gtest.h>)
set(SOTRA_PCH_CLI ${SOTRA_PCH_STD} <CLI/CLI.hpp>)

function(sotra_precompiled_headers target set)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "REUSE_FROM" "")
  if(NOT SOTRA_PRECOMPILED_HEADERS)
    return()
  endif()
  if(arg_REUSE_FROM)
    # At the end of the tree, so the owner may be defined after its users.
    # (A deferred call reads its variables when it runs: pass the names.)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
      CALL target_precompile_headers [[${target}]] REUSE_FROM [[${arg_REUSE_FROM}]])")
    return()
  endif()
  string(TOUPPER "SOTRA_PCH_${set}" list)
  if(NOT DEFINED ${list})
    message(FATAL_ERROR "sotra_precompiled_headers: no header set \"${set}\"")
  endif()
  target_precompile_headers(${target} PRIVATE ${${list}})
endfunction()
