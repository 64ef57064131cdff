// How long the window takes to re-read on a large catalogue: a master move (privilege rows
// and the detail list re-read, flags computed), a view switch and a type-to-jump.
// Not part of the test suite: run build/tests/bench_reread [tables] [users].

#include "forms/PrivEdit.h"
#include "support/Support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTest>
#include <cstdio>

namespace {

double millisecondsPer(int times, const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < times; ++i)
        step();
    return timer.nsecsElapsed() / 1e6 / times;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tables = argc > 1 ? std::atoi(argv[1]) : 600;
    const int users = argc > 2 ? std::atoi(argv[2]) : 60;

    testing::Sandbox sandbox;
    QStringList grantees;
    for (int u = 0; u < users; ++u)
        grantees << QStringLiteral("USER%1").arg(u, 3, 10, QLatin1Char('0'));
    QStringList statements;
    for (int t = 0; t < tables; ++t) {
        const QString table = QStringLiteral("T%1").arg(t, 4, 10, QLatin1Char('0'));
        statements << QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(table)
                   << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(table, grantees.join(", "));
    }
    QElapsedTimer build;
    build.start();
    const QString db = sandbox.createDatabase(QStringLiteral("bench.fdb"), statements);
    sandbox.writeAliases({{QStringLiteral("BENCH"), db}});
    const QStringList count = testing::Check(db).rows(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES"));
    std::printf("catalogue: %s privilege rows, %d tables, %d users (built in %.1f s)\n",
                qPrintable(count.value(0)), tables, users, build.elapsed() / 1000.0);

    testing::Forms forms;
    forms.show();
    forms.choose(QStringLiteral("BENCH"));
    TKelvaronForm *form = KelvaronForm;

    std::printf("master move, by user:     %8.2f ms\n", millisecondsPer(20, [&] {
        form->MasterQuery->next();
        if (form->MasterQuery->eof())
            form->MasterQuery->first();
    }));
    std::printf("view switch:              %8.2f ms\n", millisecondsPer(6, [&] {
        (form->ByUserRadio->isChecked() ? form->ByTableRadio : form->ByUserRadio)->click();
    }));
    form->ByTableRadio->click();
    std::printf("master move, by relation: %8.2f ms\n", millisecondsPer(20, [&] {
        form->MasterQuery->next();
        if (form->MasterQuery->eof())
            form->MasterQuery->first();
    }));
    form->MasterGrid->setFocus();
    std::printf("type-to-jump (T):         %8.2f ms\n", millisecondsPer(10, [&] {
        QTest::keyClick(form->MasterGrid, Qt::Key_T);
    }));
    return forms.ui.boxes.isEmpty() ? 0 : 1;
}
