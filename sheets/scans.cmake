# Reading scanned answer sheets and marking them, without windows: the
# pages of scan files, the reader of one page, the marking of a copy, the
# readings kept in the bank and the run of a batch.
# OpenCV: thresholds, contours and the fit of a page to its sheet.
pkg_check_modules(OPENCV REQUIRED opencv4)
# Only the three modules the reader uses, so that the program needs no
# more of OpenCV installed than those.
add_library(tolvane_opencv INTERFACE)
target_include_directories(tolvane_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIRS})
target_link_directories(tolvane_opencv INTERFACE ${OPENCV_LIBRARY_DIRS})
target_link_libraries(tolvane_opencv INTERFACE opencv_imgcodecs opencv_imgproc opencv_core)
# ZXing-C++: the code on every page.
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET GLOBAL zxing)
# Poppler's Qt 6 binding: the pages of a scanner's PDF.
pkg_check_modules(POPPLER_QT6 REQUIRED IMPORTED_TARGET GLOBAL poppler-qt6)
# libtiff: multi-page TIFF scans, their size read before they are decoded.
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET GLOBAL libtiff-4)

add_library(tolvane_scans_base STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ScanPages.cpp ${CMAKE_CURRENT_LIST_DIR}/ScanPages.h
  ${CMAKE_CURRENT_LIST_DIR}/PageReader.cpp ${CMAKE_CURRENT_LIST_DIR}/PageReader.h
  ${CMAKE_CURRENT_LIST_DIR}/Marking.cpp ${CMAKE_CURRENT_LIST_DIR}/Marking.h
  ${CMAKE_CURRENT_LIST_DIR}/ScanBatch.cpp ${CMAKE_CURRENT_LIST_DIR}/ScanBatch.h
  ${CMAKE_CURRENT_LIST_DIR}/MarkExport.cpp ${CMAKE_CURRENT_LIST_DIR}/MarkExport.h
  ${CMAKE_CURRENT_LIST_DIR}/MarkCommand.cpp ${CMAKE_CURRENT_LIST_DIR}/MarkCommand.h)
target_include_directories(tolvane_scans_base PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tolvane_scans_base PUBLIC tolvane_sheets tolvane_paperdocs tolvane_db_base
                      tolvane_core_base
                      Qt6::Core Qt6::Gui tolvane_opencv PRIVATE PkgConfig::ZXING
                      PkgConfig::POPPLER_QT6 PkgConfig::LIBTIFF)
target_sources(tolvane_scans_base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ResultsReview.cpp ${CMAKE_CURRENT_LIST_DIR}/ResultsReview.h)

# The results window: copies, the boxes left to a person, the marks exported.
add_library(tolvane_scans_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Results_Form.cpp ${CMAKE_CURRENT_LIST_DIR}/Results_Form.h)
target_include_directories(tolvane_scans_ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tolvane_scans_ui PUBLIC tolvane_scans_base tolvane_widgets tolvane_core
                      Qt6::Widgets)
