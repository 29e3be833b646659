#pragma once

// Picture files of the document folder: whether a file can print as a
// picture, and bringing a lecturer's picture into the folder.

#include <QString>

namespace tolvane {

// The largest picture that prints, in pixels: a bigger one would hold the
// office (and the memory) for a long time.
constexpr qint64 kMaxPicturePixels = 40'000'000;

// Empty when the file at `path` is a PNG, JPEG, GIF, BMP or SVG picture of a
// size that prints; otherwise why not ("... is no picture", "... is too
// large"), naming the file by `name`.
QString pictureFileProblem(const QString& path, const QString& name);

// Copies the picture `source` into `folder` (ending in '/') and returns the
// name it has there: a file of the folder with the same bytes is reused,
// otherwise the source's name, or, when that is taken, the name with "-2",
// "-3" ... before its suffix. Raises std::runtime_error with the text for
// the lecturer when the file is no picture or cannot be copied.
QString addPictureToFolder(const QString& folder, const QString& source);

} // namespace tolvane
