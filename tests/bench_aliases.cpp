// How long the alias list takes to fill from a large alias file: the main window's show
// handler lists every alias and asks each for its driver type.
// Not part of the test suite: run build/tests/bench_aliases [aliases].

#include "forms/PrivEdit.h"
#include "support/Support.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int aliases = argc > 1 ? atoi(argv[1]) : 64000;

    testing::Sandbox sandbox;
    QString text;
    for (int i = 0; i < aliases; ++i)
        text += QStringLiteral("[ALIAS%1]\nTYPE=%2\nSERVER NAME=/nowhere/a%1.fdb\n\n")
                    .arg(i)
                    .arg(i % 10 == 0 ? QStringLiteral("DBASE") : QStringLiteral("INTRBASE"));
    sandbox.writeAliases(text);

    testing::Forms forms;
    QElapsedTimer timer;
    timer.start();
    forms.show();
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("%d aliases, %d listed: %.0f ms\n", aliases, KelvaronForm->DBCombo->count(), ms);
    return forms.ui.boxes.isEmpty() ? 0 : 1;
}
