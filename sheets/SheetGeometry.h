#pragma once

// Where the fixed marks of every answer-sheet page stand: what the sheet
// writer draws and the scan reader looks for. Points (1/72 inch) from the
// page's top-left corner; a page's size comes with its stored set.

namespace tolvane::sheets {

// Four solid black squares, one near each corner of the page.
constexpr double cornerMarkSide = 16.0;
// From each page edge to the nearer edges of a corner mark.
constexpr double cornerMarkInset = 24.0;
// The centre of the corner mark at the page's top-left corner; the others
// mirror it.
constexpr double cornerMarkCentre = cornerMarkInset + cornerMarkSide / 2;

// The page's code (a QR code): a square below the top-right corner mark,
// its right edge on the mark's right edge, with a quiet zone around it.
constexpr double codeSide = 72.0;
constexpr double codeTop = cornerMarkInset + cornerMarkSide + 10.0;
// The code's left edge for a page `width` points wide.
constexpr double codeLeft(double width) {
    return width - cornerMarkInset - codeSide;
}

// Page sizes.
constexpr double a4WidthPt = 595.276;
constexpr double a4HeightPt = 841.890;
constexpr double letterWidthPt = 612.0;
constexpr double letterHeightPt = 792.0;

} // namespace tolvane::sheets
