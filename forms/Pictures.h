#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, drawn rather than shipped as files.
namespace pictures {

// Each glyph holds two 16 x 16 images side by side: the normal one and its greyed variant.
QPixmap aboutGlyph(); // a red question mark in a yellow circle
QPixmap exitGlyph(); // an open door with a red arrow pointing into it
QIcon programIcon(); // the window's icon, also shown in the About dialog
QPixmap programPixmap(int size);
// The kind of an object in the relation list, as a 12 x 12 tile with the kind's letter on the
// kind's colour; null for no kind.
QIcon kindIcon(QChar kind);

} // namespace pictures
