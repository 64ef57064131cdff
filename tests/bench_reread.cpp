// What browsing costs on large generated catalogues, each operation beside the raw cost of the
// SQL it needs, measured in the same run on a second attachment outside the engine layer.
// Not part of the test suite. Run by hand:
//   build/tests/bench_reread [relations ...]      the table for each size (650 2450 6050)
//   build/tests/bench_reread --generate N ...     only build the cached catalogues
//   build/tests/bench_reread --latency [N ...]    a scripted run of browsing, each input's
//                                                 latency as felt (650 6050 18000)
// The catalogues are cached by size in $XDG_CACHE_HOME/kelvaron-bench (see BenchCatalogue.h).

#include "BenchCatalogue.h"

#include "forms/PrivEdit.h"
#include "rules/Catalogue.h"
#include "rules/ServerRows.h"
#include "support/Support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

QString text(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// The window connected to a catalogue through an alias of the sandbox.
struct Window
{
    explicit Window(const QString &db)
    {
        sandbox.writeAliases({{QStringLiteral("BENCH"), db}});
        forms.show();
        // Painting happens only once the window system has exposed the window.
        if (!QTest::qWaitForWindowExposed(KelvaronForm))
            qFatal("the window was never exposed");
    }
    void connect() { forms.choose(QStringLiteral("BENCH")); }
    TKelvaronForm *form() const { return KelvaronForm; }

    testing::Sandbox sandbox;
    testing::Forms forms;
};

// The flags the server holds for the window's current pair, as the window shows them.
QString serverFlags(const QString &db)
{
    testing::Check check(db);
    QString out;
    for (QChar code : QStringLiteral("SUIDX"))
        out += check.holds(testing::current(KelvaronForm->userSet()), testing::current(KelvaronForm->relationSet()),
                           code)
                   ? code
                   : QLatin1Char('-');
    return out;
}

// Holds the arrow key down in a grid for `seconds` at `rate` repeats a second: the repeats
// arrive on time whether or not the window keeps up, as the window system delivers them.
// Answers the milliseconds from the last repeat until the window has handled every key and
// painted.
double holdKey(QWidget *grid, double seconds, int rate, int *moves)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 period = 1000000000LL / rate;
    const int total = int(seconds * rate);
    int posted = 0;
    qint64 lastPost = 0;
    while (posted < total) {
        while (posted < total && clock.nsecsElapsed() >= posted * period) {
            QCoreApplication::postEvent(grid,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true));
            QCoreApplication::postEvent(
                grid, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true));
            lastPost = clock.nsecsElapsed();
            ++posted;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Whatever is still queued is the lag.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    *moves = posted;
    return (clock.nsecsElapsed() - lastPost) / 1e6;
}

void timeScale(int relations, std::map<QString, std::map<int, double>> &ratios)
{
    const QString db = bench::openCatalogue(relations);
    const bench::Scale scale = bench::scaleFor(relations);
    bench::RawSql raw(db);
    // The machine is shared: each raw cost is measured right beside the operation it goes with.
    long users = 0;
    long relationRows = 0;
    auto rawLists = [&] {
        const double ms = raw.select(text(catalogue::userListSql()), {}, 1);
        users = raw.fetched();
        const double relationsMs = raw.select(text(catalogue::relationListSql()), {}, 1);
        relationRows = raw.fetched();
        return ms + relationsMs + raw.select(catalogue::membershipsSql(), {}, 1);
    };

    bench::Table table;
    // ratio: the median of the ratios of turns timed side by side, when there were turns.
    auto add
        = [&](const QString &op, double program, double rawCost, const QString &what, double limit, double ratio = 0) {
              table.add(op, program, rawCost, what, limit, ratio);
              if (rawCost > 0)
                  ratios[op][relations] = ratio > 0 ? ratio : program / rawCost;
          };

    Window window(db);
    TKelvaronForm *form = window.form();
    // Choosing the alias again closes the connection and connects anew; the first time also
    // brings the catalogue's pages into the engine's cache.
    window.connect();
    {
        const bench::Beside connect = bench::timeBeside(
            3, [&] { return bench::timed([&] { window.connect(); }); },
            [&] {
                return bench::timed([&] { bench::RawSql again(db); }) + rawLists()
                       + raw.select(text(catalogue::privilegesOfUserSql()), bench::parametersOf(form->PrivQuery), 1);
            });
        add(QStringLiteral("connect (By User)"), connect.program, connect.raw,
            QStringLiteral("attach, both lists, the first user's rows"), 1.2 * connect.raw, connect.ratio);
    }
    // A step is timed from the key until the window is idle again, its painting included; a
    // repaint alone is every control of the window painted through the same path (the grids'
    // viewports are opaque: updating the window alone would leave them out).
    auto idle = [] { QCoreApplication::processEvents(); };
    const QList<QWidget *> controls = form->findChildren<QWidget *>();
    const double repaint = bench::millisecondsPer(30, [&] {
        form->update();
        for (QWidget *control : controls)
            control->update();
        idle();
    });
    table.add(QStringLiteral("repaint of the window alone"), repaint, 0, QString());

    auto step = [&](platform::DataGrid *grid, int times) {
        grid->setFocus();
        return bench::millisecondsPer(times, [&] {
            QTest::keyClick(grid, Qt::Key_Down);
            idle();
        });
    };
    // Moves in the left list, each in turn with the raw cost of the privilege rows of the name it
    // landed on (read through a statement kept prepared, as the window keeps its own).
    // The parameters of the master's privilege rows: a relation's are those of its kind.
    auto masterParameters = [&](bool) { return bench::parametersOf(form->PrivQuery); };
    auto moves = [&](bool ofUser, int times, const std::function<void(int)> &press) {
        form->MasterGrid->setFocus();
        const QString sql = text(ofUser ? catalogue::privilegesOfUserSql() : catalogue::privilegesOnRelationSql());
        raw.run(sql, masterParameters(ofUser)); // prepared, untimed
        std::vector<bench::Beside> turns;
        for (int i = 0; i < times; ++i) {
            bench::Beside turn;
            turn.program = bench::timed([&] {
                press(i);
                idle();
            });
            turn.raw = raw.run(sql, masterParameters(ofUser));
            turn.ratio = turn.program / turn.raw;
            turns.push_back(turn);
        }
        return bench::medianTurn(turns);
    };

    for (bool byRelation : {false, true}) {
        const QString mode = byRelation ? QStringLiteral("By Relation") : QStringLiteral("By User");
        QRadioButton *to = byRelation ? form->ByTableRadio : form->ByUserRadio;
        QRadioButton *from = byRelation ? form->ByUserRadio : form->ByTableRadio;
        const bench::Beside switching = bench::timeBeside(
            3,
            [&] {
                from->click(); // untimed
                return bench::timed([&] { to->click(); });
            },
            [&] {
                return rawLists()
                       + raw.select(
                           text(byRelation ? catalogue::privilegesOnRelationSql() : catalogue::privilegesOfUserSql()),
                           masterParameters(!byRelation), 1);
            });
        add(QStringLiteral("view switch to ") + mode, switching.program, switching.raw,
            QStringLiteral("both lists and the master's privilege rows"), 1.2 * switching.raw, switching.ratio);
        // Ordinary names: the owner and PUBLIC hold rights on every relation.
        testing::moveTo(form->MasterQuery, byRelation ? QStringLiteral("T00010") : QStringLiteral("U00010"));
        const bench::Beside stepped
            = moves(!byRelation, 30, [&](int) { QTest::keyClick(form->MasterGrid, Qt::Key_Down); });
        add(QStringLiteral("step in the left list, ") + mode, stepped.program, stepped.raw,
            QStringLiteral("the new name's privilege rows"), 3 * stepped.raw + repaint);
        if (byRelation) {
            // The other kinds are read by their own object type.
            testing::moveTo(form->MasterQuery, QStringLiteral("S00010"));
            const bench::Beside sequences
                = moves(false, 30, [&](int) { QTest::keyClick(form->MasterGrid, Qt::Key_Down); });
            add(QStringLiteral("step among the sequences in the left list, By Relation"), sequences.program,
                sequences.raw, QStringLiteral("the new name's privilege rows"), 3 * sequences.raw + repaint);
        }
        table.add(QStringLiteral("step in the right list, ") + mode, step(form->DetailGrid, 30), 0,
                  QStringLiteral("no query"), 0);
        // Type-to-jump between two letters, so that each key moves.
        const QChar a = byRelation ? QLatin1Char('T') : QLatin1Char('P');
        const QChar b = byRelation ? QLatin1Char('V') : QLatin1Char('U');
        const bench::Beside jumped = moves(
            !byRelation, 10, [&](int i) { QTest::keyClick(form->MasterGrid, Qt::Key((i % 2 ? b : a).unicode())); });
        add(QStringLiteral("type-to-jump, ") + mode, jumped.program, jumped.raw,
            QStringLiteral("the new name's privilege rows"), 3 * jumped.raw + repaint);
    }

    // Find: each keystroke in the field, from the key until the window is idle and painted. The
    // text narrows letter by letter and widens again to the whole list, three times over, in the
    // user list and in the relation list (By User).
    form->ByUserRadio->click();
    for (bool inDetail : {false, true}) {
        platform::DataGrid *grid = inDetail ? form->DetailGrid : form->MasterGrid;
        QLineEdit *field = inDetail ? form->DetailFind : form->MasterFind;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        idle();
        const QString typed = inDetail ? QStringLiteral("t0012") : QStringLiteral("u0012");
        std::vector<double> keys;
        for (int round = 0; round < 3; ++round) {
            for (QChar c : typed)
                keys.push_back(bench::timed([&] {
                    QTest::keyClick(field, c.toLatin1());
                    idle();
                }));
            for (int i = 0; i < typed.size(); ++i)
                keys.push_back(bench::timed([&] {
                    QTest::keyClick(field, Qt::Key_Backspace);
                    idle();
                }));
        }
        QTest::keyClick(field, Qt::Key_Escape);
        idle();
        std::sort(keys.begin(), keys.end());
        table.add(QStringLiteral("keystroke in the find field, %1 list, By User: median")
                      .arg(inDetail ? QStringLiteral("relation") : QStringLiteral("user")),
                  keys[keys.size() / 2], 0, QStringLiteral("no query but a new current name's rows"), 16);
        table.add(QStringLiteral("keystroke in the find field, %1 list, By User: longest")
                      .arg(inDetail ? QStringLiteral("relation") : QStringLiteral("user")),
                  keys.back(), 0, QString(), 16);
    }

    // The held arrow key, By User.
    form->ByUserRadio->click();
    {
        form->MasterGrid->setFocus();
        int moves = 0;
        const double lag = holdKey(form->MasterGrid, 3.0, 30, &moves);
        const bool right = serverFlags(db) == testing::flags();
        table.add(QStringLiteral("held arrow key, 3 s at 30/s: idle after the last move"), lag, 0,
                  QStringLiteral("%1 moves; flags of the row under the cursor %2")
                      .arg(moves)
                      .arg(right ? QStringLiteral("right") : QStringLiteral("WRONG")),
                  50);
        QTest::qWait(KelvaronForm->rereadDelay + 50); // lets the idle re-read pass
    }

    // Both lists read again, as the window does when the lists are idle.
    {
        const bench::Beside reread = bench::timeBeside(
            5, [&] { return bench::timed([&] { form->RereadLists(); }); },
            [&] {
                return rawLists()
                       + raw.select(text(catalogue::privilegesOfUserSql()), bench::parametersOf(form->PrivQuery), 1);
            });
        add(QStringLiteral("both lists read again (idle), By User"), reread.program, reread.raw,
            QStringLiteral("both lists and the master's privilege rows"), 1.2 * reread.raw, reread.ratio);
    }

    // A toggle and Ctrl+G / Ctrl+R on a pair holding nothing, each undone by the next. Each
    // command is timed in turn with its raw cost, and each of the two starts after a repaint
    // of the whole window, as a command does after the last key: both meet the machine in the
    // same state. The raw client sends the same statements for another user who holds nothing
    // on the relation, so that the two never change each other's pair.
    {
        form->ByUserRadio->click();
        testing::moveTo(form->MasterQuery, QStringLiteral("U00001"));
        testing::moveTo(form->DetailQuery, QStringLiteral("T00100"));
        const QString relation = testing::current(form->DetailQuery);
        QString other;
        {
            testing::Check check(db);
            for (int i = 2; i < 100 && other.isEmpty(); ++i) {
                const QString candidate = QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0'));
                if (check
                        .rows(QStringLiteral("SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = '%1' AND "
                                             "RDB$RELATION_NAME = '%2'")
                                  .arg(candidate, relation))
                        .isEmpty())
                    other = candidate;
            }
        }
        form->DetailGrid->setFocus();
        auto repaintWindow = [&] {
            form->update();
            for (QWidget *control : controls)
                control->update();
            idle();
        };
        // The command itself, from the window's key handler to the flags re-read; the key's
        // delivery by the toolkit and the painting that follows (the repaint timed above) are
        // not the command's.
        auto command = [&](Qt::Key key) {
            repaintWindow();
            int k = key;
            return bench::timed([&] { platform::dispatch([&] { form->FormKeyDown(k, Qt::ControlModifier); }); });
        };
        const QString planRows = plans::ServerRows::onObjectSql();
        const QString privilegeRows = text(catalogue::privilegesOfUserSql());
        // A command keeps what it changed, to be taken back: the rows on its relation before
        // and after its statement.
        const QString keptRows = plans::ServerRows::onObjectsSql();
        const QStringList keptOn = plans::ServerRows::filled({relation});
        bool afterRepaint = true;
        auto rawCommand = [&](const QString &statement, bool readsPlanRows) {
            if (afterRepaint)
                repaintWindow();
            return (readsPlanRows ? raw.run(planRows, {relation}) : 0.0) + raw.run(keptRows, keptOn)
                   + raw.statements({statement}) + raw.run(keptRows, keptOn)
                   + raw.run(privilegeRows, bench::parametersOf(form->PrivQuery));
        };
        int turn = 0;
        const bench::Beside toggle = bench::timeBeside(
            10, [&] { return command(Qt::Key_S); },
            [&] {
                return rawCommand(
                    QString::fromLatin1(turn++ % 2 ? "REVOKE SELECT ON %1 FROM %2" : "GRANT SELECT ON %1 TO %2")
                        .arg(relation, other),
                    true);
            });
        const bench::Beside grantRevoke = bench::timeBeside(
            10, [&] { return command(Qt::Key_G) + command(Qt::Key_R); },
            [&] {
                return rawCommand(QStringLiteral("GRANT ALL ON %1 TO %2").arg(relation, other), false)
                       + rawCommand(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(relation, other), true);
            });
        // For comparison: the same raw costs back to back, nothing painted in between, the
        // engine's code and pages warm from the turn before.
        afterRepaint = false;
        const double warmToggle = bench::millisecondsPer(10, [&] {
            rawCommand(QString::fromLatin1(turn++ % 2 ? "REVOKE SELECT ON %1 FROM %2" : "GRANT SELECT ON %1 TO %2")
                           .arg(relation, other),
                       true);
        });
        const double warmGrantRevoke = bench::millisecondsPer(10, [&] {
            rawCommand(QStringLiteral("GRANT ALL ON %1 TO %2").arg(relation, other), false);
            rawCommand(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(relation, other), true);
        });
        table.note(QStringLiteral("Raw costs back to back, nothing painted in between: toggle %1 ms (Kelvaron %2 ×), "
                                  "Ctrl+G then Ctrl+R %3 ms (Kelvaron %4 ×).")
                       .arg(warmToggle, 0, 'f', 2)
                       .arg(toggle.program / warmToggle, 0, 'f', 2)
                       .arg(warmGrantRevoke, 0, 'f', 2)
                       .arg(grantRevoke.program / warmGrantRevoke, 0, 'f', 2));
        add(QStringLiteral("toggle (Ctrl+S), By User"), toggle.program, toggle.raw,
            QStringLiteral("the rows its plan reads, the statement with its commit, the privilege rows"),
            1.5 * toggle.raw, toggle.ratio);
        add(QStringLiteral("Ctrl+G then Ctrl+R, By User"), grantRevoke.program, grantRevoke.raw,
            QStringLiteral("the rows Ctrl+R's plan reads, the two statements with their commits, the privilege "
                           "rows twice"),
            1.5 * grantRevoke.raw, grantRevoke.ratio);
        idle();
    }

    const QStringList count = testing::Check(db).rows(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES"));
    table.print(QStringLiteral("%1 relations (%2 tables, %3 views, %4 procedures) and %8 each of functions, "
                               "packages, sequences and exceptions, %5 users listed, %6 rows in the relation list, "
                               "%7 privilege rows")
                    .arg(relations)
                    .arg(scale.tables)
                    .arg(scale.views)
                    .arg(scale.procedures)
                    .arg(users)
                    .arg(relationRows)
                    .arg(count.value(0))
                    .arg(scale.ofEachOtherKind));
    if (!window.forms.ui.boxes.isEmpty())
        std::printf("\nUNEXPECTED BOXES: %s\n", qPrintable(window.forms.ui.texts().join(QStringLiteral(" / "))));
}

// ---- Latency as felt ------------------------------------------------------------------------

// The longest stretch the window's thread went without turning to its event loop, seen by a
// timer that asks to run every millisecond.
class BusyWatch
{
public:
    BusyWatch()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_counting)
                m_longest = std::max(m_longest, (now - m_last) / 1e6);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    // Stretches that end while not counting (connecting) are left out.
    void count(bool on)
    {
        QCoreApplication::processEvents();
        m_last = m_clock.nsecsElapsed();
        m_counting = on;
    }
    double longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    bool m_counting = false;
    double m_longest = 0;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// A scripted run of browsing with pauses in which the idle re-reads run in the background: for
// every input, the time from the event to the window idle again with its effect painted.
void latencyScale(int relations, QStringList &summary)
{
    // The commands change rows: on a copy, the cached catalogue left as it is.
    QTemporaryDir scratch;
    const QString db = scratch.filePath(QStringLiteral("latency.fdb"));
    if (!QFile::copy(bench::openCatalogue(relations), db))
        qFatal("cannot copy the catalogue");
    Window window(db);
    TKelvaronForm *form = window.form();
    BusyWatch busy;
    QElapsedTimer connectClock;
    connectClock.start();
    window.connect();
    const double connectMs = connectClock.nsecsElapsed() / 1e6;
    busy.count(true);

    std::map<QString, std::vector<double>> latencies;
    QStringList slow;
    std::vector<double> notOntoSysdba; // the inputs that left the left list elsewhere
    auto idle = [] { QCoreApplication::processEvents(); };
    auto input = [&](const QString &kind, const std::function<void()> &send) {
        QElapsedTimer clock;
        clock.start();
        send();
        idle();
        latencies[kind].push_back(clock.nsecsElapsed() / 1e6);
        if (testing::current(form->MasterQuery) != QLatin1String("SYSDBA"))
            notOntoSysdba.push_back(latencies[kind].back());
        // Those over the longest target, with the name they landed on.
        if (latencies[kind].back() > 50)
            slow << QStringLiteral("%1 onto %2: %3 ms")
                        .arg(kind, testing::current(form->MasterQuery))
                        .arg(latencies[kind].back(), 0, 'f', 1);
    };
    std::srand(unsigned(relations));
    int pauses = 0;
    for (int i = 0; i < 240; ++i) {
        const int choice = std::rand() % 12;
        platform::DataGrid *master = form->MasterGrid;
        platform::DataGrid *detail = form->DetailGrid;
        switch (choice) {
        case 0:
        case 1:
            master->setFocus();
            input(QStringLiteral("step in the left list"), [&] { QTest::keyClick(master, Qt::Key_Down); });
            break;
        case 2:
            detail->setFocus();
            input(QStringLiteral("step in the right list"), [&] { QTest::keyClick(detail, Qt::Key_Down); });
            break;
        case 3: {
            master->setFocus();
            const bool byUser = form->ByUserRadio->isChecked();
            const char letters[] = "PSUTV";
            const char letter = byUser ? letters[std::rand() % 3] : letters[3 + std::rand() % 2];
            input(QStringLiteral("type-to-jump"), [&] { QTest::keyClick(master, letter); });
            break;
        }
        case 4:
        case 5:
        case 6: {
            const int ms = 250 + std::rand() % 351;
            QTest::qWait(ms);
            ++pauses;
            break;
        }
        case 7:
        case 8:
            // On a pair holding nothing, each command undone by the next (the moves untimed).
            if (!form->ByUserRadio->isChecked())
                break;
            // One move each, as a click makes it.
            form->MasterQuery->moveTo(form->MasterQuery->rowOf(QStringLiteral("U00001")));
            form->DetailQuery->moveTo(form->DetailQuery->rowOf(QStringLiteral("T00100"), QStringLiteral("T")));
            idle();
            detail->setFocus();
            if (choice == 8) {
                input(QStringLiteral("Ctrl+G, Ctrl+R"),
                      [&] { QTest::keyClick(detail, Qt::Key_G, Qt::ControlModifier); });
                input(QStringLiteral("Ctrl+G, Ctrl+R"),
                      [&] { QTest::keyClick(detail, Qt::Key_R, Qt::ControlModifier); });
                break;
            }
            input(QStringLiteral("toggle (Ctrl+S)"), [&] { QTest::keyClick(detail, Qt::Key_S, Qt::ControlModifier); });
            input(QStringLiteral("toggle (Ctrl+S)"), [&] { QTest::keyClick(detail, Qt::Key_S, Qt::ControlModifier); });
            break;
        case 9: {
            QRadioButton *to = form->ByUserRadio->isChecked() ? form->ByTableRadio : form->ByUserRadio;
            input(QStringLiteral("view switch"), [&] { to->click(); });
            break;
        }
        default: {
            master->setFocus();
            input(QStringLiteral("find keystroke"), [&] { QTest::keyClick(master, Qt::Key_F, Qt::ControlModifier); });
            const QString typed = form->ByUserRadio->isChecked() ? QStringLiteral("u001") : QStringLiteral("t001");
            for (QChar c : typed)
                input(QStringLiteral("find keystroke"), [&] { QTest::keyClick(form->MasterFind, c.toLatin1()); });
            input(QStringLiteral("find keystroke"), [&] { QTest::keyClick(form->MasterFind, Qt::Key_Escape); });
            break;
        }
        }
    }
    // The last re-read comes in.
    QTest::qWait(KelvaronForm->rereadDelay + 50);
    while (form->rereadRunning())
        QTest::qWait(5);
    idle();

    std::vector<double> all;
    std::printf("\n### Latency as felt, %d relations (connect %.0f ms, %d pauses)\n\n", relations, connectMs, pauses);
    std::printf("| input | count | median ms | 99th percentile ms | longest ms |\n|---|--:|--:|--:|--:|\n");
    for (const auto &[kind, values] : latencies) {
        all.insert(all.end(), values.begin(), values.end());
        std::printf("| %s | %zu | %.2f | %.2f | %.2f |\n", qPrintable(kind), values.size(), percentile(values, 0.5),
                    percentile(values, 0.99), percentile(values, 1.0));
    }
    const double p99 = percentile(all, 0.99);
    const double longest = percentile(all, 1.0);
    std::printf("| every input | %zu | %.2f | %.2f | %.2f |\n", all.size(), percentile(all, 0.5), p99, longest);
    std::printf("| every input not landing on SYSDBA | %zu | %.2f | %.2f | %.2f |\n", notOntoSysdba.size(),
                percentile(notOntoSysdba, 0.5), percentile(notOntoSysdba, 0.99), percentile(notOntoSysdba, 1.0));
    std::printf("\nLongest stretch the window's thread was busy, outside connect: %.2f ms (target 50)\n",
                busy.longest());
    if (!slow.isEmpty()) {
        // What reading the rows of a name that holds a right on every object costs by itself.
        bench::RawSql raw(db);
        const QString sql = text(catalogue::privilegesOfUserSql());
        const double sysdba = raw.select(sql, bench::parametersOf(sql, QStringLiteral("SYSDBA")), 3);
        std::printf("Inputs over 50 ms: %s. The raw cost of SYSDBA's privilege rows: %.2f ms (%ld rows)\n",
                    qPrintable(slow.join(QStringLiteral("; "))), sysdba, raw.fetched());
    }
    std::printf("Targets: 99th percentile %.2f ms (16) %s; longest %.2f ms (50) %s; busy %s\n", p99,
                p99 <= 16 ? "met" : "NOT MET", longest, longest <= 50 ? "met" : "NOT MET",
                busy.longest() <= 50 ? "met" : "NOT MET");
    summary << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 / %7 | %8 |")
                   .arg(relations)
                   .arg(connectMs, 0, 'f', 0)
                   .arg(percentile(all, 0.5), 0, 'f', 2)
                   .arg(p99, 0, 'f', 2)
                   .arg(longest, 0, 'f', 2)
                   .arg(percentile(notOntoSysdba, 0.99), 0, 'f', 2)
                   .arg(percentile(notOntoSysdba, 1.0), 0, 'f', 2)
                   .arg(busy.longest(), 0, 'f', 2);
    if (!window.forms.ui.boxes.isEmpty())
        std::printf("\nUNEXPECTED BOXES: %s\n", qPrintable(window.forms.ui.texts().join(QStringLiteral(" / "))));
}

// ---- Memory, each measured in a process of its own ------------------------------------------

QStringList smallCatalogue(testing::Sandbox &sandbox)
{
    return {sandbox.createDatabase(QStringLiteral("small.fdb"), testing::fixture())};
}

// The window on a small catalogue, then browsing the large one: what it gains at its peak.
int memoryOfProgram(int relations)
{
    const QString db = bench::openCatalogue(relations);
    testing::Sandbox sandbox;
    const QString small = smallCatalogue(sandbox).value(0);
    sandbox.writeAliases({{QStringLiteral("SMALL"), small}, {QStringLiteral("BENCH"), db}});
    testing::Forms forms;
    forms.show();
    forms.choose(QStringLiteral("SMALL"));
    QCoreApplication::processEvents();
    const long base = bench::residentKb();
    forms.choose(QStringLiteral("BENCH"));
    for (int i = 0; i < 2; ++i) {
        KelvaronForm->ByTableRadio->click();
        KelvaronForm->ByUserRadio->click();
    }
    KelvaronForm->MasterGrid->setFocus();
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Down);
    // Both lists read again as when idle: on the background reader, its attachment counted.
    testing::reread();
    KelvaronForm->repaint();
    std::printf("%ld %ld\n", base, bench::peakResidentKb());
    return 0;
}

// A bare client making the program's reads on the same two attachments: on the reader's, the
// lists and the memberships, at connecting and at one idle re-read; on the window's, a step's
// read for each of twenty users, a page of objects each, and the rows on two objects (a view
// switch each way). First the same on the small catalogue.
int memoryOfClient(int relations)
{
    const QString db = bench::openCatalogue(relations);
    testing::Sandbox sandbox;
    const QString small = smallCatalogue(sandbox).value(0);
    const QString users = text(catalogue::userListSql());
    const QString objects = text(catalogue::relationListSql());
    const QString ofUser = text(catalogue::privilegesOfUserSql());
    const QString onObject = text(catalogue::privilegesOnRelationSql());
    auto lists = [&](bench::RawSql &reader) {
        reader.select(users, {}, 1);
        reader.select(objects, {}, 1);
        reader.select(catalogue::membershipsSql(), {}, 1);
    };
    QStringList names;
    platform::parseParameters(ofUser, &names);
    auto steps = [&](bench::RawSql &window) {
        for (int i = 1; i <= 20; ++i) {
            const QString user = QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0'));
            QStringList parameters;
            for (const QString &n : std::as_const(names)) {
                parameters << (n == QLatin1String("From") ? QString()
                               : n == QLatin1String("To") ? QStringLiteral("T00150")
                                                          : user);
            }
            window.select(ofUser, parameters, 1);
        }
        for (const char *object : {"T00001", "T00002"})
            window.select(onObject, bench::parametersOf(onObject, QLatin1String(object), QStringLiteral("0")), 1);
    };
    {
        bench::RawSql reader(small);
        bench::RawSql window(small);
        lists(reader);
        steps(window);
    }
    const long base = bench::residentKb();
    bench::RawSql reader(db);
    bench::RawSql window(db);
    lists(reader);
    steps(window);
    lists(reader);
    std::printf("%ld %ld\n", base, bench::peakResidentKb());
    return 0;
}

QPair<long, long> measureIn(const QString &mode, int relations)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode, QString::number(relations)});
    child.waitForFinished(600000);
    const QStringList numbers = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    return {numbers.value(0).toLong(), numbers.value(1).toLong()};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--generate")) {
        for (const QString &n : args.mid(1))
            bench::openCatalogue(n.toInt());
        return 0;
    }
    if (args.value(0) == QLatin1String("--latency")) {
        QStringList summary;
        QList<int> scales;
        for (const QString &n : args.mid(1))
            scales << n.toInt();
        if (scales.isEmpty())
            scales = {650, 6050, 18000};
        for (int relations : scales)
            latencyScale(relations, summary);
        std::printf("\n| relations | connect ms | median ms | 99th percentile ms | longest ms | not onto SYSDBA: "
                    "99th percentile / longest ms | longest busy ms |\n|--:|--:|--:|--:|--:|--:|--:|\n%s\n",
                    qPrintable(summary.join(QLatin1Char('\n'))));
        return 0;
    }
    if (args.value(0) == QLatin1String("--memory-program"))
        return memoryOfProgram(args.value(1).toInt());
    if (args.value(0) == QLatin1String("--memory-client"))
        return memoryOfClient(args.value(1).toInt());
    // For a profiler: only toggles, many of them.
    if (args.value(0) == QLatin1String("--toggles")) {
        Window window(bench::openCatalogue(args.value(2, QStringLiteral("650")).toInt()));
        window.connect();
        testing::moveTo(KelvaronForm->MasterQuery, QStringLiteral("U00001"));
        testing::moveTo(KelvaronForm->DetailQuery, QStringLiteral("T00100"));
        KelvaronForm->DetailGrid->setFocus();
        for (int i = 0; i < args.value(1).toInt(); ++i) {
            QTest::keyClick(KelvaronForm->DetailGrid, Qt::Key_S, Qt::ControlModifier);
            QCoreApplication::processEvents();
        }
        return 0;
    }

    QList<int> sizes;
    for (const QString &n : args)
        sizes << n.toInt();
    if (sizes.isEmpty())
        sizes = {650, 2450, 6050};
    std::map<QString, std::map<int, double>> ratios;
    for (int relations : sizes)
        timeScale(relations, ratios);

    // How each ratio grows from the smallest size to the largest.
    std::printf("\nRatios (Kelvaron / raw) by size\n\n| operation |");
    for (int relations : sizes)
        std::printf(" %d |", relations);
    std::printf(" largest / smallest |\n|---|");
    for (int i = 0; i <= sizes.size(); ++i)
        std::printf("--:|");
    std::printf("\n");
    for (const auto &[op, bySize] : ratios) {
        std::printf("| %s |", qPrintable(op));
        for (int relations : sizes) {
            const auto it = bySize.find(relations);
            std::printf(it == bySize.end() ? " |" : " %.2f |", it == bySize.end() ? 0.0 : it->second);
        }
        const auto first = bySize.find(sizes.front());
        const auto last = bySize.find(sizes.back());
        if (first != bySize.end() && last != bySize.end())
            std::printf(" %.2f |\n", last->second / first->second);
        else
            std::printf(" |\n");
    }

    const int largest = sizes.back();
    const auto program = measureIn(QStringLiteral("--memory-program"), largest);
    const auto client = measureIn(QStringLiteral("--memory-client"), largest);
    const long programGain = program.second - program.first;
    const long clientGain = client.second - client.first;
    std::printf("\nMemory at %d relations: the window's peak %ld kB minus %ld kB on the small catalogue "
                "= %ld kB; a bare client making the same reads on two attachments gains %ld kB (%ld to %ld); "
                "ratio %.2f (target 1.3)\n",
                largest, program.second, program.first, programGain, clientGain, client.first, client.second,
                clientGain > 0 ? double(programGain) / clientGain : 0.0);
    return 0;
}
