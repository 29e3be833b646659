#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

namespace tolvane::test {

// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Writes the bytes to a file, making its folder first. A file that cannot be
// written fails the current test.
void writeFile(const QString& path, const QByteArray& content);

// A PNG picture of the size in pixels, all of one colour.
QByteArray pngBytes(int width, int height, const QColor& colour);

} // namespace tolvane::test
