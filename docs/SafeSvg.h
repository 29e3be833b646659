#pragma once

// An SVG picture as the office may be given it. An SVG is a document that
// can name files and addresses (an image of file:///..., a stylesheet to
// import, a script, an entity that grows a billion times): the office would
// fetch or embed what it names, or work on it for minutes. What it is given
// instead is the picture alone.

#include "core/Outcome.h"

#include <QByteArray>

namespace tolvane::docs {

// The largest SVG file read, and the most elements it may hold.
constexpr qint64 kMaxSvgBytes = 16 * 1024 * 1024;
constexpr int kMaxSvgElements = 200'000;

// The SVG `svg` without anything that names a file or an address, runs, or
// expands: no DOCTYPE, entity, processing instruction, script, foreign
// object or event attribute; every href that is not a fragment (#id) or an
// embedded raster picture (data:image/png, jpeg, gif, bmp, webp) is removed,
// and so is a style that imports or points at anything but a fragment. The
// result is well-formed XML whose root is an svg element. Refused, with why
// in words, when the file is too large, is no well-formed SVG, declares
// entities or holds too many elements.
Outcome<QByteArray> cleanSvg(const QByteArray& svg);

// Whether the bytes look like an SVG picture (what a picture file of the
// documents is read as when its content is no raster format).
bool looksLikeSvg(const QByteArray& head);

} // namespace tolvane::docs
