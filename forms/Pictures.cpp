/*
 * Paints the toolbar glyphs, the program's icon and the tiles for object kinds with QPainter on
 * transparent pixmaps. The two glyphs are drawn once in colour, then sideBySide appends a grey
 * copy made by greyed. The program's picture is described on a 32-unit grid and scaled to the size
 * asked for. Kind tiles take their colour and letter from the catalogue's table and are the only
 * pictures cached here. As with any QPixmap, a QGuiApplication must exist first.
 */
#include "forms/Pictures.h"
#include "rules/Kinds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace pictures {

namespace {

// Maps brightness to the range 128 to 213 and keeps each pixel's alpha: black gives 128, white 128
// + 255 / 3 = 213.
QPixmap greyed(const QPixmap &normal)
{
    // This format has 32 bits a pixel, as the QRgb cast below requires, and its colours are not
    // premultiplied, so they can be replaced without regard to alpha.
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int g = 128 + qGray(line[x]) / 3;
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap sideBySide(const QPixmap &normal)
{
    QPixmap both(32, 16);
    both.fill(Qt::transparent);
    QPainter p(&both);
    p.drawPixmap(0, 0, normal);
    p.drawPixmap(16, 0, greyed(normal));
    return both;
}

// A new pixmap's content is undefined until filled, so the fill is needed for a clear background.
QPixmap blank(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

} // namespace

QPixmap aboutGlyph()
{
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 96, 0), 1));
    p.setBrush(QColor(255, 221, 0));
    // The half-pixel inset keeps the one-pixel outline inside the tile: it runs from 0 to 16.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont f(QStringLiteral("Sans Serif"));
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(QColor(200, 0, 0));
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    p.end();
    return sideBySide(pm);
}

QPixmap exitGlyph()
{
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The door frame and the door standing open towards the viewer.
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(8.5, 1.5, 6, 13));
    QPainterPath door;
    door.moveTo(8.5, 1.5);
    door.lineTo(12.5, 3.5);
    door.lineTo(12.5, 15.5);
    door.lineTo(8.5, 14.5);
    door.closeSubpath();
    p.setBrush(QColor(176, 120, 56));
    p.drawPath(door);
    // The red arrow pointing into the doorway.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    // The shaft's middle, 7 + 2.5 / 2 = 8.25, is the height of the arrow's tip; it overlaps the
    // head by one unit, leaving no gap.
    p.drawRect(QRectF(1, 7, 5, 2.5));
    QPainterPath head;
    head.moveTo(5, 4.5);
    head.lineTo(9, 8.25);
    head.lineTo(5, 12);
    head.closeSubpath();
    p.drawPath(head);
    p.end();
    return sideBySide(pm);
}

QPixmap programPixmap(int size)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 32.0 keeps the fraction: size 16 gives 0.5, where integer division would give 0.
    // Pen widths scale too, so 1.2 becomes 1.8 at size 48.
    p.scale(size / 32.0, size / 32.0);
    // A database drum with a key in front of it: who may do what with the data.
    p.setPen(QPen(QColor(0, 0, 96), 1.2));
    p.setBrush(QColor(80, 120, 200));
    p.drawRect(QRectF(3, 6, 18, 20));
    p.setBrush(QColor(130, 170, 235));
    p.drawEllipse(QRectF(3, 2, 18, 8));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock: starting at
    // 180 and spanning 180 draws the lower half.
    p.drawArc(QRectF(3, 11, 18, 8), 180 * 16, 180 * 16);
    p.drawArc(QRectF(3, 17, 18, 8), 180 * 16, 180 * 16);
    p.setBrush(QColor(80, 120, 200));
    p.drawChord(QRectF(3, 22, 18, 8), 180 * 16, 180 * 16);
    p.setPen(QPen(QColor(120, 80, 0), 1.2));
    p.setBrush(QColor(250, 200, 40));
    p.drawEllipse(QRectF(17, 14, 10, 10));
    p.drawRect(QRectF(25, 17.5, 6, 3));
    p.drawRect(QRectF(28, 20.5, 2, 3));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(19.5, 17.5, 3, 3));
    p.end();
    return pm;
}

QIcon programIcon()
{
    QIcon icon;
    // Several sizes let QIcon choose a close match instead of stretching a single picture.
    for (int size : {16, 32, 48})
        icon.addPixmap(programPixmap(size));
    return icon;
}

// Returns the cached tile, or draws and caches it. Qt may evict entries, in which case the tile is
// simply drawn again. A kind without a table row gives a null icon and caches nothing.
QIcon kindIcon(QChar kind)
{
    // Drawn once, kept in the application's own cache (which goes with it).
    const QString key = QStringLiteral("kelvaron-kind-") + kind;
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return QIcon(cached);
    if (const catalogue::ObjectKindRow *tile = catalogue::kindRowOf(kind)) {
        QPixmap pm = blank(12);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // QColor ignores the alpha of a QRgb, so the tile is opaque whatever the top byte holds.
        p.setBrush(QColor(QRgb(tile->colour)));
        p.drawRoundedRect(QRectF(0, 0, 12, 12), 2.5, 2.5);
        QFont f(QStringLiteral("Sans Serif"));
        f.setBold(true);
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 12, 12), Qt::AlignCenter, QString(QChar(tile->letter)));
        p.end();
        QPixmapCache::insert(key, pm);
        return QIcon(pm);
    }
    return {};
}

} // namespace pictures
