// A build-time tool: draws the program's icon at the sizes of the desktop's icon theme and
// writes them as PNG files, OUT/<size>x<size>/apps/<name>.png.
//   KelvaronIcons OUT NAME SIZE...

#include "forms/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: KelvaronIcons OUT NAME SIZE...\n");
        return 2;
    }
    for (const QString &size : args.mid(3)) {
        const int side = size.toInt();
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(side);
        const QString file = dir + QLatin1Char('/') + args[2] + QStringLiteral(".png");
        if (side <= 0 || !QDir().mkpath(dir) || !pictures::programPixmap(side).save(file, "PNG")) {
            std::fprintf(stderr, "KelvaronIcons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
