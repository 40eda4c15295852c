# The Qt headers most sources include, precompiled once per build and reused by every C++ target of the
# tree: most of a source's compile time goes to parsing them. `brivola_reuse_qt_pch()` is called once at the
# end of the top-level CMakeLists.txt; a target added in any folder later on gets the header without an edit.
# The precompiled header is used only when the compiler accepts it for a target's flags (gcc falls back to
# the headers and says so: CMake adds -Winvalid-pch); the flags match within a build, as every target links the
# platform library and the sanitizers or the fuzzer are switched on for the whole build. Off with
# -DBRIVOLA_PCH=OFF.

add_library(qtpch STATIC ${CMAKE_CURRENT_LIST_DIR}/qtpch.cpp)
target_link_libraries(qtpch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network)
set_target_properties(qtpch PROPERTIES AUTOMOC OFF)
target_precompile_headers(qtpch PRIVATE
  <algorithm> <array> <cmath> <functional> <memory> <optional> <vector>
  <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash> <QtCore/QDir>
  <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QPointer> <QtCore/QTimer> <QtCore/QRegularExpression>
  <QtCore/QTemporaryDir> <QtCore/QStandardPaths> <QtCore/QProcess> <QtCore/QBuffer> <QtCore/QUrl>
  <QtCore/QDate> <QtCore/QSaveFile> <QtCore/QElapsedTimer> <QtCore/QCoreApplication>
  <QtGui/QImage> <QtGui/QPixmap> <QtGui/QPainter> <QtGui/QColor> <QtGui/QTextDocument> <QtGui/QTextBlock>
  <QtGui/QTextCursor> <QtGui/QTextList> <QtGui/QKeyEvent> <QtGui/QMouseEvent> <QtGui/QGuiApplication>
  <QtGui/QWindow>
  <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QComboBox> <QtWidgets/QLineEdit>
  <QtWidgets/QGroupBox> <QtWidgets/QCheckBox> <QtWidgets/QRadioButton> <QtWidgets/QPushButton>
  <QtWidgets/QScrollBar> <QtWidgets/QTableWidget> <QtWidgets/QTableView> <QtWidgets/QHeaderView>
  <QtWidgets/QListWidget> <QtWidgets/QTextEdit> <QtWidgets/QMessageBox> <QtGui/QAction>)

# Every C++ target defined in `dir` and the folders below it.
function(brivola_cxx_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(targets "")
  foreach(t IN LISTS found)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY|SHARED_LIBRARY)$")
      list(APPEND targets ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brivola_cxx_targets(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(brivola_reuse_qt_pch)
  brivola_cxx_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    if(t STREQUAL "qtpch")
      continue()
    endif()
    # A target that does not build on Qt (the preloaded file-call layers) says so with
    # DISABLE_PRECOMPILE_HEADERS: the header's Qt includes are not on its path.
    get_target_property(off ${t} DISABLE_PRECOMPILE_HEADERS)
    if(off)
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM qtpch)
    # A program's moc file is empty when its sources include their own moc output, as the tests do; loading
    # the header would be its only work.
    get_target_property(type ${t} TYPE)
    get_target_property(bin ${t} BINARY_DIR)
    if(type STREQUAL "EXECUTABLE")
      set_source_files_properties(${bin}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
