#pragma once

// Picture files of the document folder: whether a file can print as a
// picture. Bringing a lecturer's picture into a bank is the bank's
// documents' work (db/Documents.h).

#include <QString>

namespace tolvane {

// The largest picture that prints, in pixels: a bigger one would hold the
// office (and the memory) for a long time.
constexpr qint64 kMaxPicturePixels = 40'000'000;
// The largest picture file that prints, in bytes: the office is handed the
// whole file, embedded in the document.
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;

// Why a picture file of `bytes` bytes does not print.
QString pictureTooLargeText(const QString& name, qint64 bytes);

// Empty when the file at `path` is a PNG, JPEG, GIF, BMP or SVG picture of a
// size (pixels and bytes) that prints; otherwise why not ("... is no picture", "... is too
// large"), naming the file by `name`.
QString pictureFileProblem(const QString& path, const QString& name);

} // namespace tolvane
