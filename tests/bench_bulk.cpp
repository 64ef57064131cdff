// What the bulk commands cost on a large generated catalogue, each beside the raw cost of the
// SQL it needs, measured in the same run: the rows its plan reads, its statements in one
// transaction with the commit, and the one re-read of the display that follows. Not part of
// the test suite. Run by hand:
//   build/tests/bench_bulk [relations]     (6050 by default)
// The program works on one copy of the cached catalogue and the raw client on another; the raw
// client replays the program's own statements, so that both copies stay alike.

#include "BenchCatalogue.h"

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "platform/Query.h"
#include "rules/Catalogue.h"
#include "rules/ServerRows.h"
#include "support/Support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

QString text(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// A read the command's plan makes, as the raw client makes it.
struct Read
{
    QString sql;
    QStringList parameters;
};

const QString isRoleSql = QStringLiteral("SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = ?");
const QString columnsSql = QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?");

Read onObject(const QString &relation)
{
    return {plans::ServerRows::onObjectSql(), {relation}};
}

Read onObjectsOf(const QString &user)
{
    return {plans::ServerRows::onObjectsOfSql(), {user}};
}

// The command's clock, and when the copy dialog came up and went: the time the user spends in
// the dialog is not the command's.
QElapsedTimer commandClock;
double dialogShownAt = -1;
double dialogClosedAt = -1;

// The copy dialog answered with the given entries.
// What the window system does between the user's last click and a command: the window, and
// the dialog when there is one, paint. The raw client's turn starts the same way.
std::function<void()> repaintWindow;

void chooseInCopyDialog(testing::Forms &forms, const QStringList &targets)
{
    forms.ui.onModal = [targets](QDialog *dialog) {
        if (dialog != CopyForm)
            return int(QDialog::Accepted);
        dialogShownAt = commandClock.nsecsElapsed() / 1e6;
        for (int i = 0; i < CopyForm->CopyList->count(); ++i)
            CopyForm->CopyList->item(i)->setSelected(targets.contains(CopyForm->CopyList->item(i)->text()));
        repaintWindow();
        CopyForm->OKButton->click();
        return CopyForm->result();
    };
}

// The dialog has gone once it is hidden: from then on the time is the command's.
class DialogClosed : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            dialogClosedAt = commandClock.nsecsElapsed() / 1e6;
        return false;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QStringList numbered(const QString &prefix, int first, int count)
{
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out << prefix + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int relations = app.arguments().value(1, QStringLiteral("6050")).toInt();
    const QString cached = bench::openCatalogue(relations);
    QTemporaryDir folder;
    const QString programDb = folder.filePath(QStringLiteral("program.fdb"));
    const QString rawDb = folder.filePath(QStringLiteral("raw.fdb"));
    if (!QFile::copy(cached, programDb) || !QFile::copy(cached, rawDb))
        qFatal("cannot copy the catalogue");

    testing::Sandbox sandbox;
    sandbox.writeAliases({{QStringLiteral("BENCH"), programDb}});
    testing::Forms forms;
    forms.show();
    forms.choose(QStringLiteral("BENCH"));
    DialogClosed dialogClosed;
    CopyForm->installEventFilter(&dialogClosed);
    TKelvaronForm *form = KelvaronForm;
    bench::RawSql raw(rawDb);
    forms.ui.answers.clear();

    // The first command prepares the plan's statements: done once, untimed, on both copies.
    testing::moveTo(form->MasterQuery, QStringLiteral("U00001"));
    testing::moveTo(form->DetailQuery, QStringLiteral("T00100"));
    for (int i = 0; i < 2; ++i) {
        int key = Qt::Key_S;
        platform::dispatch([&] { form->FormKeyDown(key, Qt::ControlModifier); });
    }
    raw.statements(forms.statements);
    // The program keeps its statements prepared from their first use; so does the raw client,
    // each prepared here once, untimed, so that no timed read follows its own preparation.
    for (const QString &sql : {plans::ServerRows::onObjectSql(), plans::ServerRows::onObjectsOfSql(),
                               plans::ServerRows::onObjectsSql(), plans::ServerRows::onObjectsOfUsersSql(), columnsSql,
                               isRoleSql, text(catalogue::userListSql()), text(catalogue::relationListSql()),
                               text(catalogue::privilegesOfUserSql()), text(catalogue::privilegesOnRelationSql())}) {
        // Texts with "?" take the name in each place; a kind is an object type.
        QStringList names;
        const int bound = int(platform::parseParameters(sql, &names).count(QLatin1Char('?')));
        QStringList parameters = bench::parametersOf(sql, QStringLiteral("U00001"), QStringLiteral("0"));
        while (parameters.size() < bound)
            parameters << QStringLiteral("U00001");
        raw.run(sql, parameters);
    }

    const QList<QWidget *> controls = form->findChildren<QWidget *>() + CopyForm->findChildren<QWidget *>();
    repaintWindow = [&] {
        form->update();
        for (QWidget *control : controls)
            control->update();
        QCoreApplication::processEvents();
    };
    bench::Table table;
    // One run of a command: where the lists stand, what it does, what its plan reads.
    struct Run
    {
        QString master;
        QString detail;
        std::function<void()> command;
        std::vector<Read> reads;
    };
    // Each command runs `times` times, each run from another source or to other targets, each
    // beside the raw cost of the same work; the table shows the run whose ratio is the median.
    auto measure = [&](const QString &operation, bool byUser, int times, const std::function<Run(int)> &runOf,
                       bool reopensUsers, bool reopensMaster) {
        std::vector<double> programs;
        std::vector<double> raws;
        std::vector<double> fillings;
        std::vector<double> namesRead;
        QList<int> counts;
        for (int time = 0; time < times; ++time) {
            const Run run = runOf(time);
            (byUser ? form->ByUserRadio : form->ByTableRadio)->click();
            testing::moveTo(form->MasterQuery, run.master);
            testing::moveTo(form->DetailQuery, run.detail);
            repaintWindow();
            forms.statements.clear();
            forms.ui.boxes.clear();
            dialogShownAt = dialogClosedAt = -1;
            commandClock.start();
            run.command();
            const double total = commandClock.nsecsElapsed() / 1e6;
            programs.push_back(dialogClosedAt < 0 ? total : total - dialogClosedAt);
            QCoreApplication::processEvents();
            if (dialogShownAt >= 0) {
                // Filling the dialog: its names walked from the list on screen, beside reading them.
                const bool users = operation.contains(QStringLiteral("users"));
                fillings.push_back(dialogShownAt);
                namesRead.push_back(
                    raw.selectOnce(text(users ? catalogue::userListSql() : catalogue::relationListSql())));
            }
            // The raw client reads what the plan read, on its copy as it was before the command,
            // then sends the same statements in one transaction, then re-reads the display. Its
            // turn starts, as the command's did, right after the window has painted.
            repaintWindow();
            double rawMs = 0;
            for (const Read &read : run.reads)
                rawMs += raw.run(read.sql, read.parameters);
            // The command keeps what it changed, to be taken back: the rows on the objects it
            // changed, before and after its statements, eight objects a query.
            QStringList changed;
            if (const plans::Change *kept = form->history().next()) {
                for (const plans::ObjectName &object : kept->objects)
                    changed << object.name;
            }
            auto readKept = [&] {
                double ms = 0;
                for (int i = 0; i < changed.size(); i += plans::ServerRows::namesAtOnce)
                    ms += raw.run(plans::ServerRows::onObjectsSql(),
                                  plans::ServerRows::filled(changed.mid(i, plans::ServerRows::namesAtOnce)));
                return ms;
            };
            rawMs += readKept();
            rawMs += raw.statements(forms.statements);
            rawMs += readKept();
            if (reopensUsers)
                rawMs += raw.run(text(catalogue::userListSql()));
            if (reopensMaster)
                rawMs += raw.run(text(byUser ? catalogue::userListSql() : catalogue::relationListSql()));
            // The master's privilege rows; a relation's of its kind (the runs stand on tables).
            const QString privileges
                = text(byUser ? catalogue::privilegesOfUserSql() : catalogue::privilegesOnRelationSql());
            rawMs += raw.run(privileges, bench::parametersOf(form->PrivQuery));
            raws.push_back(rawMs);
            counts << forms.statements.size();
            if (!forms.ui.boxes.isEmpty())
                std::printf("%s: %s\n", qPrintable(operation),
                            qPrintable(forms.ui.texts().join(QStringLiteral(" / "))));
        }
        const QString mode = byUser ? QStringLiteral(", By User") : QStringLiteral(", By Relation");
        if (!fillings.empty()) {
            const double names = median(namesRead);
            table.add(QStringLiteral("filling the copy dialog (") + operation + QLatin1Char(')') + mode,
                      median(fillings), names, QStringLiteral("reading its names"), 1.5 * names);
        }
        std::sort(counts.begin(), counts.end());
        const QString statements = counts.front() == counts.back()
                                       ? QString::number(counts.front())
                                       : QStringLiteral("%1–%2").arg(counts.front()).arg(counts.back());
        // Each run's program and raw costs did the same work side by side: the run whose ratio
        // is the median is the one shown.
        std::vector<bench::Beside> turns;
        for (size_t i = 0; i < programs.size(); ++i)
            turns.push_back({programs[i], raws[i], programs[i] / raws[i]});
        const bench::Beside shown = bench::medianTurn(turns);
        table.add(operation + mode, shown.program, shown.raw,
                  times > 1 ? QStringLiteral("%1 statements; the median of %2 runs").arg(statements).arg(times)
                            : QStringLiteral("%1 statements").arg(statements),
                  1.3 * shown.raw);
    };

    testing::Check check(programDb);
    // Relations the user holds rights on, and users who hold rights there too.
    auto heldBy = [&](const QString &user) {
        return check.rows(
            QStringLiteral("SELECT FIRST 30 TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = "
                           "'%1' AND RDB$OBJECT_TYPE = 0 AND RDB$RELATION_NAME STARTING WITH 'T' GROUP BY 1 "
                           "ORDER BY 1")
                .arg(user));
    };
    auto holders = [&](const QString &relation, const QString &except) {
        return check.rows(QStringLiteral("SELECT FIRST 5 DISTINCT TRIM(RDB$USER) FROM RDB$USER_PRIVILEGES WHERE "
                                         "RDB$RELATION_NAME = '%1' AND RDB$USER STARTING WITH 'U' AND RDB$USER <> '%2'")
                              .arg(relation, except));
    };
    // Runs of each command: the copies cost milliseconds and run more often than the commands
    // that read the user list again.
    const int copies = 9;
    const int others = 3;
    int fresh = 0;
    for (const bool byUser : {true, false}) {
        const int base = byUser ? 10 : 300;
        const QString user = numbered(QStringLiteral("U"), base, 1).front();
        const QStringList held = heldBy(user);
        const QString relation = held.value(0);
        auto at = [byUser](const QString &userName, const QString &relationName) {
            return byUser ? std::make_pair(userName, relationName) : std::make_pair(relationName, userName);
        };

        // Each run copies from another relation of the user: some targets hold rights there,
        // some do not.
        measure(
            QStringLiteral("copy to 5 users"), byUser, copies,
            [&](int time) {
                const QString from = held.value(time);
                const QStringList targets
                    = holders(from, user).mid(0, 3) + numbered(QStringLiteral("U"), base + 20 + 2 * time, 2);
                const auto [master, detail] = at(user, from);
                return Run{master,
                           detail,
                           [&forms, targets] {
                               chooseInCopyDialog(forms, targets);
                               KelvaronForm->UserCopyItem->trigger();
                           },
                           {onObject(from)}};
            },
            false, false);
        measure(
            QStringLiteral("copy to 5 relations"), byUser, copies,
            [&](int time) {
                const QString from = held.value(time);
                QStringList rest = held;
                rest.removeAll(from);
                const QStringList targets = rest.mid((3 * time) % std::max(1, int(rest.size()) - 3), 3)
                                            + numbered(QStringLiteral("T"), base + 900 + 2 * time, 2);
                const auto [master, detail] = at(user, from);
                // The targets' columns are read only for an UPDATE limited to columns.
                const bool limited = !check
                                          .rows(QStringLiteral("SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = "
                                                               "'%1' AND RDB$RELATION_NAME = '%2' AND RDB$PRIVILEGE "
                                                               "= 'U' AND RDB$FIELD_NAME IS NOT NULL")
                                                    .arg(user, from))
                                          .isEmpty();
                std::vector<Read> reads{
                    {plans::ServerRows::onObjectsSql(), plans::ServerRows::filled(QStringList{from} + targets)}};
                for (const QString &t : targets) {
                    if (limited)
                        reads.push_back({columnsSql, {t}});
                }
                return Run{master, detail,
                           [&forms, targets] {
                               chooseInCopyDialog(forms, targets);
                               KelvaronForm->TableCopyItem->trigger();
                           },
                           reads};
            },
            false, false);
        if (byUser) {
            // Each run copies to five users no earlier run touched.
            measure(
                QStringLiteral("copy ALL to 5 users"), byUser, copies,
                [&](int time) {
                    const QStringList targets = numbered(QStringLiteral("U"), base + 100 + 5 * time, 5);
                    const std::vector<Read> reads{{plans::ServerRows::onObjectsOfUsersSql(),
                                                   plans::ServerRows::filled(QStringList{user} + targets)}};
                    return Run{user, relation,
                               [&forms, targets] {
                                   chooseInCopyDialog(forms, targets);
                                   KelvaronForm->AllCopyItem->trigger();
                               },
                               reads};
                },
                false, false);
        }
        forms.ui.onModal = nullptr;
        // Each run on another relation of the user, with a new name of its own.
        measure(
            QStringLiteral("copy to a new user"), byUser, others,
            [&](int time) {
                const QString from = held.value(time);
                const QString newOne = QStringLiteral("NEWONE%1").arg(++fresh);
                const auto [master, detail] = at(user, from);
                return Run{master,
                           detail,
                           [&forms, newOne] {
                               forms.ui.inputs << newOne;
                               KelvaronForm->CopyNewItem->trigger();
                           },
                           {{isRoleSql, {newOne}}, onObject(from)}};
            },
            true, false);
        measure(
            QStringLiteral("copy ALL to a new user"), byUser, others,
            [&](int time) {
                const QString newAll = QStringLiteral("NEWALL%1").arg(++fresh);
                const auto [master, detail] = at(user, held.value(time));
                return Run{master,
                           detail,
                           [&forms, newAll] {
                               forms.ui.inputs << newAll;
                               KelvaronForm->CopyNewAllItem->trigger();
                           },
                           {{isRoleSql, {newAll}}, onObjectsOf(user)}};
            },
            true, false);
        // Rename and remove take a user who holds rights on another relation of the user's.
        measure(
            QStringLiteral("rename"), byUser, others,
            [&](int time) {
                const QString on = held.value(time);
                const QString renamed = QStringLiteral("RENAMED%1").arg(++fresh);
                const QString old
                    = holders(on, user).value(3, numbered(QStringLiteral("U"), base + 40 + 2 * time, 1).front());
                const auto [master, detail] = at(old, on);
                return Run{master,
                           detail,
                           [&forms, renamed] {
                               forms.ui.inputs << renamed;
                               forms.ui.answers = {QMessageBox::Yes};
                               KelvaronForm->RenameItem->trigger();
                           },
                           {{isRoleSql, {renamed}}, onObjectsOf(old)}};
            },
            true, false);
        measure(
            QStringLiteral("remove"), byUser, others,
            [&](int time) {
                const QString on = held.value(time);
                const QString removed
                    = holders(on, user).value(4, numbered(QStringLiteral("U"), base + 41 + 2 * time, 1).front());
                const auto [master, detail] = at(removed, on);
                return Run{master,
                           detail,
                           [&forms] {
                               forms.ui.answers = {QMessageBox::Yes, QMessageBox::Yes};
                               KelvaronForm->RemoveItem->trigger();
                           },
                           {onObjectsOf(removed)}};
            },
            false, true);
    }
    table.print(QStringLiteral("Bulk commands on %1 relations; the raw cost covers the rows the plan reads, the "
                               "statements in one transaction with its commit, and one re-read of the display")
                    .arg(relations));
    return 0;
}
