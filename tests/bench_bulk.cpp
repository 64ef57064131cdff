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
#include "privileges/Catalogue.h"
#include "privileges/ServerRows.h"
#include "support/Support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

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

Read onRelation(const QString &relation)
{
    return {plans::ServerRows::onRelationSql(), {relation}};
}

Read onRelationsOf(const QString &user)
{
    return {plans::ServerRows::onRelationsOfSql(), {user}};
}

// The command's clock, and when the copy dialog came up and went: the time the user spends in
// the dialog is not the command's.
QElapsedTimer commandClock;
double dialogShownAt = -1;
double dialogClosedAt = -1;

// The copy dialog answered with the given entries.
void chooseInCopyDialog(testing::Forms &forms, const QStringList &targets)
{
    forms.ui.onModal = [targets](QDialog *dialog) {
        if (dialog != CopyForm)
            return int(QDialog::Accepted);
        dialogShownAt = commandClock.nsecsElapsed() / 1e6;
        for (int i = 0; i < CopyForm->CopyList->count(); ++i)
            CopyForm->CopyList->item(i)->setSelected(targets.contains(CopyForm->CopyList->item(i)->text()));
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

    bench::Table table;
    auto measure = [&](const QString &operation, bool byUser, const QString &master, const QString &detail,
                       const std::function<void()> &command, const std::function<std::vector<Read>()> &reads,
                       bool reopensUsers, bool reopensMaster) {
        (byUser ? form->ByUserRadio : form->ByTableRadio)->click();
        testing::moveTo(form->MasterQuery, master);
        testing::moveTo(form->DetailQuery, detail);
        QCoreApplication::processEvents();
        forms.statements.clear();
        forms.ui.boxes.clear();
        dialogShownAt = dialogClosedAt = -1;
        commandClock.start();
        command();
        const double total = commandClock.nsecsElapsed() / 1e6;
        const double program = dialogClosedAt < 0 ? total : total - dialogClosedAt;
        QCoreApplication::processEvents();
        if (dialogShownAt >= 0) {
            // Filling the dialog: its names walked from the list on screen, beside reading them.
            const bool users = forms.statements.isEmpty() || operation.contains(QStringLiteral("users"));
            const double names = raw.selectOnce(text(users ? catalogue::userListSql() : catalogue::relationListSql()));
            table.add(QStringLiteral("filling the copy dialog (") + operation + (byUser ? QStringLiteral("), By User")
                                                                                         : QStringLiteral("), By Relation")),
                      dialogShownAt, names, QStringLiteral("reading its names"), 1.5 * names);
        }
        // The raw client reads what the plan read, on its copy as it was before the command,
        // then sends the same statements in one transaction, then re-reads the display.
        double rawMs = 0;
        for (const Read &read : reads())
            rawMs += raw.selectOnce(read.sql, read.parameters);
        rawMs += raw.statements(forms.statements);
        if (reopensUsers)
            rawMs += raw.selectOnce(text(catalogue::userListSql()));
        if (reopensMaster)
            rawMs += raw.selectOnce(text(byUser ? catalogue::userListSql() : catalogue::relationListSql()));
        // A relation list read again brings the procedures with it, for telling them apart.
        if (reopensMaster && !byUser)
            rawMs += raw.selectOnce(QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME IS "
                                               "NULL ORDER BY RDB$PROCEDURE_NAME"),
                                {});
        rawMs += raw.selectOnce(text(byUser ? catalogue::privilegesOfUserSql() : catalogue::privilegesOnRelationSql()),
                            {testing::current(form->MasterQuery)});
        table.add(operation + (byUser ? QStringLiteral(", By User") : QStringLiteral(", By Relation")), program,
                  rawMs, QStringLiteral("%1 statements").arg(forms.statements.size()), 1.3 * rawMs);
        if (!forms.ui.boxes.isEmpty())
            std::printf("%s: %s\n", qPrintable(operation), qPrintable(forms.ui.texts().join(QStringLiteral(" / "))));
    };

    testing::Check check(programDb);
    // A relation the user holds rights on, and users who hold rights there too.
    auto heldBy = [&](const QString &user) {
        return check.rows(QStringLiteral("SELECT FIRST 6 TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = '%1' "
                                         "AND RDB$OBJECT_TYPE = 0 AND RDB$RELATION_NAME STARTING WITH 'T' ORDER BY 1").arg(user));
    };
    auto holders = [&](const QString &relation, const QString &except) {
        return check.rows(QStringLiteral("SELECT FIRST 5 DISTINCT TRIM(RDB$USER) FROM RDB$USER_PRIVILEGES WHERE "
                                         "RDB$RELATION_NAME = '%1' AND RDB$USER STARTING WITH 'U' AND RDB$USER <> '%2'")
                              .arg(relation, except));
    };
    int fresh = 0;
    for (const bool byUser : {true, false}) {
        const int base = byUser ? 10 : 300;
        const QString user = numbered(QStringLiteral("U"), base, 1).front();
        const QStringList held = heldBy(user);
        const QString relation = held.value(0);
        const QString master = byUser ? user : relation;
        const QString detail = byUser ? relation : user;
        // Some targets hold rights on the relation, some do not.
        QStringList targetUsers = holders(relation, user).mid(0, 3) + numbered(QStringLiteral("U"), base + 20, 2);
        QStringList targetRelations = held.mid(1, 3) + numbered(QStringLiteral("T"), base + 900, 2);

        measure(QStringLiteral("copy to 5 users"), byUser, master, detail,
                [&] {
                    chooseInCopyDialog(forms, targetUsers);
                    form->UserCopyItem->trigger();
                },
                [&] { return std::vector<Read>{onRelation(relation)}; }, false, false);
        measure(QStringLiteral("copy to 5 relations"), byUser, master, detail,
                [&] {
                    chooseInCopyDialog(forms, targetRelations);
                    form->TableCopyItem->trigger();
                },
                [&] {
                    std::vector<Read> reads{onRelation(relation)};
                    for (const QString &t : targetRelations)
                        reads.push_back({columnsSql, {t}}), reads.push_back(onRelation(t));
                    return reads;
                },
                false, false);
        if (byUser) {
            measure(QStringLiteral("copy ALL to 5 users"), byUser, master, detail,
                    [&] {
                        chooseInCopyDialog(forms, targetUsers);
                        form->AllCopyItem->trigger();
                    },
                    [&] {
                        std::vector<Read> reads{onRelationsOf(user)};
                        for (const QString &t : targetUsers)
                            reads.push_back(onRelationsOf(t));
                        return reads;
                    },
                    false, false);
        }
        forms.ui.onModal = nullptr;
        const QString newOne = QStringLiteral("NEWONE%1").arg(++fresh);
        measure(QStringLiteral("copy to a new user"), byUser, master, detail,
                [&] {
                    forms.ui.inputs << newOne;
                    form->CopyNewItem->trigger();
                },
                [&] { return std::vector<Read>{{isRoleSql, {newOne}}, onRelation(relation)}; }, true, false);
        const QString newAll = QStringLiteral("NEWALL%1").arg(++fresh);
        measure(QStringLiteral("copy ALL to a new user"), byUser, master, detail,
                [&] {
                    forms.ui.inputs << newAll;
                    form->CopyNewAllItem->trigger();
                },
                [&] { return std::vector<Read>{{isRoleSql, {newAll}}, onRelationsOf(user)}; }, true, false);
        const QString renamed = QStringLiteral("RENAMED%1").arg(++fresh);
        const QString old = holders(relation, user).value(3, numbered(QStringLiteral("U"), base + 40, 1).front());
        measure(QStringLiteral("rename"), byUser, byUser ? old : relation, byUser ? relation : old,
                [&] {
                    forms.ui.inputs << renamed;
                    forms.ui.answers = {QMessageBox::Yes};
                    form->RenameItem->trigger();
                },
                [&] { return std::vector<Read>{{isRoleSql, {renamed}}, onRelationsOf(old)}; }, true, false);
        const QString removed = holders(relation, user).value(4, numbered(QStringLiteral("U"), base + 41, 1).front());
        measure(QStringLiteral("remove"), byUser, byUser ? removed : relation, byUser ? relation : removed,
                [&] {
                    forms.ui.answers = {QMessageBox::Yes, QMessageBox::Yes};
                    form->RemoveItem->trigger();
                },
                [&] { return std::vector<Read>{onRelationsOf(removed)}; }, false, true);
    }
    table.print(QStringLiteral("Bulk commands on %1 relations; the raw cost covers the rows the plan reads, the "
                               "statements in one transaction with its commit, and one re-read of the display")
                    .arg(relations));
    return 0;
}
