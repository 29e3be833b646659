# Reading scanned answer sheets and marking them, without windows: the
# pages of scan files, the reader of one page, the marking of a copy, the
# readings kept in the bank and the run of a batch.
# OpenCV: thresholds, contours and the fit of a page to its sheet. Only the
# three modules the reader uses, found from their own development packages:
# the whole of OpenCV's (libopencv-dev, the only one with opencv4.pc) brings
# some 160 packages more to install (VTK, FFmpeg, Qt 5, MPI) that nothing here
# uses.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(tolvane_opencv INTERFACE)
target_include_directories(tolvane_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
foreach(module imgcodecs imgproc core)
  find_library(OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  target_link_libraries(tolvane_opencv INTERFACE ${OPENCV_${module}_LIBRARY})
endforeach()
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
# Marked copies drawn back onto their scans: the sheet's own drawing for a
# page never scanned.
target_sources(tolvane_scans_base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AnnotatedCopy.cpp ${CMAKE_CURRENT_LIST_DIR}/AnnotatedCopy.h)
target_link_libraries(tolvane_scans_base PUBLIC tolvane_sheets)

# The results window: copies, the boxes left to a person, the marks exported.
add_library(tolvane_scans_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Results_Form.cpp ${CMAKE_CURRENT_LIST_DIR}/Results_Form.h)
target_include_directories(tolvane_scans_ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tolvane_scans_ui PUBLIC tolvane_scans_base tolvane_widgets tolvane_core
                      Qt6::Widgets)
# Its statistics and written marks open the results' own windows.
target_link_libraries(tolvane_scans_ui PUBLIC tolvane_results_forms)
