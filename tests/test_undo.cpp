// Undo: every kind of command taken back to the exact rows it found (grant options, admin
// options, columns, rows taken from others, grantors), the history walked back and an undo
// taken back, another connection's change asked about, and a login that may not name grantors.

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "forms/RolesForm.h"
#include "platform/Application.h"
#include "platform/Connection.h"
#include "platform/Journal.h"
#include "support/Support.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using testing::moveTo;

namespace {

// "LOGIN: statement" lines run as that login.
void runAs(const QString &database, const QStringList &lines)
{
    for (const QString &line : lines) {
        const int colon = line.indexOf(QStringLiteral(": "));
        testing::Check(database, line.left(colon)).execute(line.mid(colon + 2));
    }
}

QString undoText()
{
    // The menu's own handler sets the item's text and state as the menu opens.
    KelvaronForm->MasterGrid->setFocus();
    QPoint centre = KelvaronForm->MasterGrid->rect().center();
    KelvaronForm->popupGridMenu(KelvaronForm->MasterGrid, KelvaronForm->MasterGrid->mapToGlobal(centre));
    return KelvaronForm->UndoItem->isEnabled() ? KelvaronForm->UndoItem->text() : QString();
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyCommandTakenBack_data();
    void everyCommandTakenBack();
    void walkingBackAndTakingAnUndoBack();
    void anotherConnectionsChange();
    void whatWasGivenOnSince();
    void aGrantorWhoLostTheRight();
    void aGrantorWhoseRightNoRowShows();
    void aColumnRowGivenSinceIsTheHoldersOwn();
    void undoIntoAnEmptiedWindow_data();
    void undoIntoAnEmptiedWindow();
    void grantorsAnotherLoginCannotName();
    void failedUndoKeepsItsEntry();
    void rowsLeftAloneKeepTheEntry();
    void historyAcrossConnections();

private:
    // Connected as the login, By User, on the user and the relation.
    void byUserOn(const QString &login, const QString &user, const QString &relation);

    std::unique_ptr<testing::Window> w;
};

void TestUndo::byUserOn(const QString &login, const QString &user, const QString &relation)
{
    w->connectAs(login);
    w->view(true);
    w->place(user, relation);
}

void TestUndo::init()
{
    QStringList statements = testing::fixture();
    statements << QStringLiteral("CREATE ROLE MANAGER") << QStringLiteral("CREATE ROLE AUDIT")
               << QStringLiteral("CREATE SEQUENCE NUMBERS")
               << QStringLiteral("GRANT SELECT ON PARTS TO BOSS WITH GRANT OPTION")
               << QStringLiteral("GRANT UPDATE (NAME) ON CUSTOMER TO BOSS WITH GRANT OPTION")
               << QStringLiteral("GRANT REFERENCES (ID) ON ORDERS TO ALICE")
               << QStringLiteral("GRANT UPDATE (CUSTOMER_ID) ON ORDERS TO ALICE")
               << QStringLiteral("GRANT USAGE ON SEQUENCE NUMBERS TO BOSS WITH GRANT OPTION")
               << QStringLiteral("GRANT AUDIT TO BOSS WITH ADMIN OPTION");
    w = std::make_unique<testing::Window>(statements, QStringLiteral("undo.fdb"));
    // Rows granted on by somebody else, two levels deep, for the revokes to take with them.
    runAs(w->db, {"BOSS: GRANT SELECT ON PARTS TO WORKER WITH GRANT OPTION", "WORKER: GRANT SELECT ON PARTS TO W3",
                  "BOSS: GRANT UPDATE (NAME) ON CUSTOMER TO WORKER", "BOSS: GRANT USAGE ON SEQUENCE NUMBERS TO WORKER",
                  "BOSS: GRANT AUDIT TO WORKER WITH ADMIN OPTION", "WORKER: GRANT AUDIT TO W3"});
}

void TestUndo::cleanup()
{
    w.reset();
}

void TestUndo::everyCommandTakenBack_data()
{
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("command"); // a Ctrl+letter, or a menu item with its input
    // copy targets (comma-separated), a new name, roles: ROLE=0 no member, 1 member, 2 with the
    // admin option, 3 by default, 4 by default with the admin option
    QTest::addColumn<QString>("input");

    QTest::newRow("a toggle that grants") << true << "FRED"
                                          << "PARTS"
                                          << "I"
                                          << "";
    QTest::newRow("a toggle that takes rows given on, two levels deep") << true << "BOSS"
                                                                        << "PARTS"
                                                                        << "S"
                                                                        << "";
    QTest::newRow("a toggle of UPDATE held on a column with the grant option, given on") << true << "BOSS"
                                                                                         << "CUSTOMER"
                                                                                         << "U"
                                                                                         << "";
    QTest::newRow("USAGE on a sequence given on") << false << "BOSS"
                                                  << "NUMBERS"
                                                  << "X"
                                                  << "";
    QTest::newRow("Ctrl+G") << true << "ALICE"
                            << "PARTS"
                            << "G"
                            << "";
    QTest::newRow("Ctrl+R with REFERENCES and a column") << true << "ALICE"
                                                         << "ORDERS"
                                                         << "R"
                                                         << "";
    QTest::newRow("copy to users") << true << "ALICE"
                                   << "ORDERS"
                                   << "UserCopyItem"
                                   << "FRED,BOSS";
    QTest::newRow("copy to relations") << true << "FRED"
                                       << "CUSTOMER"
                                       << "TableCopyItem"
                                       << "ORDERS,PARTS";
    QTest::newRow("copy ALL to users") << true << "ALICE"
                                       << "ORDERS"
                                       << "AllCopyItem"
                                       << "FRED";
    QTest::newRow("add a new user") << false << "FRED"
                                    << "CUSTOMER"
                                    << "AddNewItem"
                                    << "NEWBIE";
    QTest::newRow("copy to a new user") << true << "BOSS"
                                        << "PARTS"
                                        << "CopyNewItem"
                                        << "NEWBIE";
    QTest::newRow("copy ALL to a new user") << true << "ALICE"
                                            << "ORDERS"
                                            << "CopyNewAllItem"
                                            << "NEWBIE";
    QTest::newRow("rename, rows given on granted again") << true << "BOSS"
                                                         << "PARTS"
                                                         << "RenameItem"
                                                         << "CHIEF";
    QTest::newRow("remove") << true << "BOSS"
                            << "PARTS"
                            << "RemoveItem"
                            << "";
    QTest::newRow("roles: admin option taken, membership given") << true << "BOSS"
                                                                 << "PARTS"
                                                                 << "RolesItem"
                                                                 << "AUDIT=1,MANAGER=2";
    QTest::newRow("Firebird 4 on: roles made default ones") << true << "BOSS"
                                                            << "PARTS"
                                                            << "RolesItem"
                                                            << "AUDIT=3,MANAGER=4";
}

// Each command changes the rows; one Ctrl+Z brings back exactly the rows there were, grantors
// included, and the journal frames what it sent.
void TestUndo::everyCommandTakenBack()
{
    QFETCH(bool, byUser);
    QFETCH(QString, user);
    QFETCH(QString, relation);
    QFETCH(QString, command);
    QFETCH(QString, input);
    if (QString::fromUtf8(QTest::currentDataTag()).startsWith(QLatin1String("Firebird 4 on:"))
        && testing::engineMajor() < 4)
        QSKIP("default roles came with Firebird 4");
    w->connectAs();
    w->view(byUser);
    w->place(byUser ? user : relation, byUser ? relation : user);
    const QStringList before = w->everyRow();

    w->ui().answers = {QMessageBox::Yes, QMessageBox::Yes};
    if (command.size() == 1) {
        w->key(Qt::Key_A + (command.front().unicode() - 'A'));
    } else if (command.endsWith(QStringLiteral("CopyItem"))) {
        w->answerCopy(input.split(QLatin1Char(',')));
    } else if (command == QLatin1String("RolesItem")) {
        w->ui().onModal = [&](QDialog *dialog) {
            for (int row = 0; row < RolesForm->RolesTable->rowCount(); ++row) {
                QTableWidgetItem *member = RolesForm->RolesTable->item(row, 0);
                for (const QString &wanted : input.split(QLatin1Char(','))) {
                    if (wanted.section(QLatin1Char('='), 0, 0) != member->text())
                        continue;
                    const int state = wanted.section(QLatin1Char('='), 1).toInt();
                    member->setCheckState(state > 0 ? Qt::Checked : Qt::Unchecked);
                    RolesForm->RolesTable->item(row, 1)->setCheckState(state % 2 == 0 && state > 0 ? Qt::Checked
                                                                                                   : Qt::Unchecked);
                    RolesForm->RolesTable->item(row, 2)->setCheckState(state > 2 ? Qt::Checked : Qt::Unchecked);
                }
            }
            RolesForm->OKButton->click();
            return dialog->result();
        };
    } else if (!input.isEmpty()) {
        w->ui().inputs << input;
    }
    if (command.size() > 1)
        KelvaronForm->findChild<QAction *>(command)->trigger();
    w->ui().onModal = nullptr;
    const QStringList after = w->everyRow();
    QVERIFY2(after != before, qPrintable(w->ui().texts().join(QLatin1Char('\n'))));
    QVERIFY(undoText().startsWith(QStringLiteral("Undo ")));

    w->ui().boxes.clear();
    w->ui().answers = {QMessageBox::Yes};
    w->statements().clear();
    w->key(Qt::Key_Z);
    for (const testing::Box &box : w->ui().boxes)
        QVERIFY2(box.defaultNo, qPrintable(box.text)); // only questions, never an error
    QCOMPARE(w->everyRow(), before);
    QVERIFY(!w->statements().isEmpty());
    // The window shows the server's rows: the names the undo brought back are listed again.
    testing::reread();
    QVERIFY(testing::Window::listed(KelvaronForm->userSet()).contains(user)
            || testing::Window::listed(KelvaronForm->relationSet()).contains(user));
}

// Ctrl+Z twice walks back two commands, and with nothing left it does nothing. Once another
// command has run, Ctrl+Z takes that back and then the undo before it, which gives back what
// was undone. The journal frames each undo.
void TestUndo::walkingBackAndTakingAnUndoBack()
{
    byUserOn(QStringLiteral("SYSDBA"), QStringLiteral("FRED"), QStringLiteral("PARTS"));
    const QStringList start = w->everyRow();
    QCOMPARE(undoText(), QString());
    w->key(Qt::Key_S);
    const QStringList afterSelect = w->everyRow();
    w->key(Qt::Key_I);
    QCOMPARE(undoText(), QStringLiteral("Undo Grant INSERT"));

    w->key(Qt::Key_Z);
    QCOMPARE(w->everyRow(), afterSelect);
    QCOMPARE(undoText(), QStringLiteral("Undo Grant SELECT"));
    w->key(Qt::Key_Z);
    QCOMPARE(w->everyRow(), start);
    QCOMPARE(undoText(), QString());
    w->statements().clear();
    w->key(Qt::Key_Z);
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(w->everyRow(), start);

    // Another command; its undo; then the undo of "Grant SELECT" is taken back: SELECT again.
    w->key(Qt::Key_D);
    w->key(Qt::Key_Z);
    QCOMPARE(w->everyRow(), start);
    QCOMPARE(undoText(), QStringLiteral("Undo Undo Grant SELECT"));
    w->key(Qt::Key_Z);
    QCOMPARE(w->everyRow(), afterSelect);
    QVERIFY(w->ui().boxes.isEmpty());

    QFile file(platform::Journal::path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList shapes;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.section(QLatin1Char('\t'), 3).startsWith(QStringLiteral("connect ")))
            shapes << line.section(QLatin1Char('\t'), 3);
    }
    QCOMPARE(shapes.mid(2, 6),
             QStringList({"begin Undo Grant INSERT", "done\tREVOKE INSERT ON PARTS FROM FRED", "commit",
                          "begin Undo Grant SELECT", "done\tREVOKE SELECT ON PARTS FROM FRED", "commit"}));
}

// Another connection changed the pairs since the command: the undo lists what differs and
// asks, default No; No sends nothing and keeps the entry; Yes puts back the rows from before.
void TestUndo::anotherConnectionsChange()
{
    byUserOn(QStringLiteral("SYSDBA"), QStringLiteral("FRED"), QStringLiteral("PARTS"));
    const QStringList start = w->everyRow();
    w->key(Qt::Key_S);
    runAs(w->db, {"SYSDBA: GRANT SELECT ON PARTS TO FRED WITH GRANT OPTION", "BOSS: GRANT SELECT ON PARTS TO FRED"});

    w->ui().answers = {QMessageBox::No};
    w->statements().clear();
    w->key(Qt::Key_Z);
    QCOMPARE(w->ui().boxes.size(), 1);
    QVERIFY(w->ui().boxes[0].defaultNo);
    QCOMPARE(w->ui().boxes[0].text,
             QStringLiteral("Since \"Grant SELECT\", another connection has changed the privileges it changed.\n"
                            "Now held: user FRED SELECT on PARTS (granted by BOSS).\nNow with the grant option: "
                            "user FRED SELECT on PARTS (granted by SYSDBA).\n\nUndo puts back what they were before "
                            "\"Grant SELECT\". Go on?"));
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(undoText(), QStringLiteral("Undo Grant SELECT"));

    w->ui().boxes.clear();
    w->ui().answers = {QMessageBox::Yes};
    w->key(Qt::Key_Z);
    QCOMPARE(w->everyRow(), start);
}

// What another connection gave on since, with the right the undo takes back, goes with it:
// the question says so, as for any command, and No sends nothing.
void TestUndo::whatWasGivenOnSince()
{
    byUserOn(QStringLiteral("SYSDBA"), QStringLiteral("FRED"), QStringLiteral("PARTS"));
    const QStringList start = w->everyRow();
    w->ui().onModal = [&](QDialog *dialog) {
        for (int row = 0; row < RolesForm->RolesTable->rowCount(); ++row) {
            if (RolesForm->RolesTable->item(row, 0)->text() == QLatin1String("MANAGER")) {
                RolesForm->RolesTable->item(row, 0)->setCheckState(Qt::Checked);
                RolesForm->RolesTable->item(row, 1)->setCheckState(Qt::Checked);
            }
        }
        RolesForm->OKButton->click();
        return dialog->result();
    };
    KelvaronForm->RolesItem->trigger();
    w->ui().onModal = nullptr;
    runAs(w->db, {"FRED: GRANT MANAGER TO W4"});
    const QStringList given = w->everyRow();
    // Firebird 4 and later leave what a member gave on: the undo has nothing to ask, and W4 stays.
    if (testing::engineMajor() >= 4) {
        w->key(Qt::Key_Z);
        QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
        QStringList kept = start;
        for (const QString &row : given) {
            if (row.startsWith(QStringLiteral("W4 ")))
                kept << row;
        }
        kept.sort();
        QCOMPARE(w->everyRow(), kept);
        return;
    }

    w->ui().answers = {QMessageBox::No};
    w->statements().clear();
    w->key(Qt::Key_Z);
    QCOMPARE(w->ui().boxes.size(), 1);
    QVERIFY(w->ui().boxes[0].defaultNo);
    QCOMPARE(w->ui().boxes[0].text,
             QStringLiteral("This also removes privileges given on to others: user W4 member of role MANAGER."
                            "\n\nGo on?"));
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(w->everyRow(), given);

    w->ui().answers = {QMessageBox::Yes};
    w->key(Qt::Key_Z);
    QCOMPARE(w->everyRow(), start);
}

// W3's SELECT, granted by WORKER, is taken; then BOSS takes WORKER's own SELECT elsewhere. The
// undo asks, naming WORKER's right, and does not give back a row WORKER could no longer give.
void TestUndo::aGrantorWhoLostTheRight()
{
    byUserOn(QStringLiteral("SYSDBA"), QStringLiteral("W3"), QStringLiteral("PARTS"));
    w->key(Qt::Key_S);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("REVOKE SELECT ON PARTS FROM W3 GRANTED BY WORKER")});
    runAs(w->db, {"BOSS: REVOKE SELECT ON PARTS FROM WORKER"});
    const QStringList now = w->everyRow();

    w->ui().answers = {QMessageBox::No};
    w->statements().clear();
    w->key(Qt::Key_Z);
    QCOMPARE(w->ui().boxes.size(), 1);
    QVERIFY(w->ui().boxes[0].defaultNo);
    QVERIFY2(w->ui().boxes[0].text.contains(
                 QStringLiteral("No longer held: user WORKER SELECT on PARTS (granted by BOSS).")),
             qPrintable(w->ui().boxes[0].text));
    QCOMPARE(w->statements(), QStringList());

    w->ui().boxes.clear();
    w->ui().answers = {QMessageBox::Yes, QMessageBox::Yes};
    w->key(Qt::Key_Z);
    QCOMPARE(w->ui().boxes.size(), 2);
    QVERIFY2(w->ui().boxes[1].text.contains(QStringLiteral("not given back: user W3 SELECT on PARTS (granted by "
                                                           "WORKER).")),
             qPrintable(w->ui().boxes[1].text));
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(w->everyRow(), now);
}

// EVE's DELETE was given by INTERN as a member of RDB$ADMIN, a right no row of his shows: taken
// and undone, it comes back as it was, granted by INTERN, without a question.
void TestUndo::aGrantorWhoseRightNoRowShows()
{
    runAs(w->db, {"SYSDBA: GRANT RDB$ADMIN TO INTERN", "SYSDBA: GRANT DELETE ON PARTS TO EVE GRANTED BY INTERN"});
    byUserOn(QStringLiteral("SYSDBA"), QStringLiteral("EVE"), QStringLiteral("PARTS"));
    const QStringList start = w->everyRow();
    w->key(Qt::Key_D);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("REVOKE DELETE ON PARTS FROM EVE GRANTED BY INTERN")});
    w->statements().clear();
    w->key(Qt::Key_Z);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("GRANT DELETE ON PARTS TO EVE GRANTED BY INTERN")});
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
    QCOMPARE(w->everyRow(), start);
    // EVE, who had lost her only row, holds one again: the other view lists her at once.
    w->view(false);
    QCOMPARE(testing::current(KelvaronForm->MasterQuery), QStringLiteral("PARTS"));
    QVERIFY(testing::Window::listed(KelvaronForm->DetailQuery).contains(QStringLiteral("EVE")));
}

// FRED is given UPDATE on CUSTOMER, then UPDATE (NAME) by another connection: the undo's revoke
// takes both, and the question calls the column row FRED's own, not one given on to others.
void TestUndo::aColumnRowGivenSinceIsTheHoldersOwn()
{
    byUserOn(QStringLiteral("SYSDBA"), QStringLiteral("FRED"), QStringLiteral("CUSTOMER"));
    w->key(Qt::Key_U);
    runAs(w->db, {"SYSDBA: GRANT UPDATE (NAME) ON CUSTOMER TO FRED"});
    w->ui().answers = {QMessageBox::No};
    w->key(Qt::Key_Z);
    QCOMPARE(w->ui().boxes.size(), 1);
    const QString text = w->ui().boxes[0].text;
    QVERIFY2(text.contains(QStringLiteral("the same holder's rows of that privilege on some columns: user FRED "
                                          "UPDATE (NAME) on CUSTOMER (granted by SYSDBA)"))
                 && !text.contains(QStringLiteral("given on to others")),
             qPrintable(text));
}

// SYSDBA, the owner, removed: every row he gave goes and both lists empty. After a switch of
// view, the undo brings every row back, and both lists show them, each object with its kind.
void TestUndo::undoIntoAnEmptiedWindow_data()
{
    QTest::addColumn<bool>("byUser"); // the view the undo is made in
    QTest::newRow("by user, after a switch there and back") << true;
    QTest::newRow("by relation") << false;
}

void TestUndo::undoIntoAnEmptiedWindow()
{
    QFETCH(bool, byUser);
    testing::Check(w->db).execute(QStringLiteral("CREATE EXCEPTION A_EXC 'early'"));
    testing::Check(w->db).execute(QStringLiteral("GRANT USAGE ON EXCEPTION A_EXC TO BOB"));
    byUserOn(QStringLiteral("SYSDBA"), QStringLiteral("SYSDBA"), QStringLiteral("A_EXC"));
    const QStringList start = w->everyRow();
    w->ui().answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    KelvaronForm->RemoveItem->trigger();
    QCOMPARE(w->rows(), QStringList());
    w->view(false);
    if (byUser)
        w->view(true);
    w->ui().answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    w->key(Qt::Key_Z);
    QCOMPARE(w->everyRow(), start);

    // Both lists stand on rows, each object with its kind, and the flags are the server's.
    for (platform::DataSet *list : {KelvaronForm->MasterQuery, KelvaronForm->DetailQuery}) {
        QVERIFY(list->active());
        QVERIFY2(list->recordCount() > 1, qPrintable(testing::Window::listed(list).join(' ')));
        QVERIFY(list->recNo() >= 0);
    }
    platform::DataSet *relations = KelvaronForm->relationSet();
    for (int r = 0; r < relations->recordCount(); ++r)
        QVERIFY2(!relations->kindAt(r).isEmpty(), qPrintable(relations->valueAt(r, 0)));
    QVERIFY(testing::Window::listed(KelvaronForm->userSet()).contains(QStringLiteral("SYSDBA")));
    QVERIFY(testing::Window::listed(KelvaronForm->userSet()).contains(QStringLiteral("BOB")));
    // The keys act on the rows shown: BOB's USAGE on the exception, its kind's form.
    w->place(byUser ? QStringLiteral("BOB") : QStringLiteral("A_EXC"),
             byUser ? QStringLiteral("A_EXC") : QStringLiteral("BOB"));
    QCOMPARE(testing::flags(), QStringLiteral("----G"));
    w->statements().clear();
    w->key(Qt::Key_X);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("REVOKE USAGE ON EXCEPTION A_EXC FROM BOB")});
}

// A login that may not name another grantor gives back rows others granted as its own: the
// question says so, default No, and No sends nothing. A row whose pair the login already holds
// itself is named too: it does not come back as it was.
void TestUndo::grantorsAnotherLoginCannotName()
{
    runAs(w->db, {"BOSS: GRANT SELECT ON PARTS TO FRED", "WORKER: GRANT SELECT ON PARTS TO FRED"});
    byUserOn(QStringLiteral("BOSS"), QStringLiteral("WORKER"), QStringLiteral("PARTS"));
    w->ui().answers = {QMessageBox::Yes}; // W3's SELECT goes with it
    w->key(Qt::Key_S);
    QVERIFY(!w->everyRow().contains(QStringLiteral("W3 PARTS S by WORKER")));
    const QStringList revoked = w->everyRow();

    w->ui().boxes.clear();
    w->ui().answers = {QMessageBox::No};
    w->statements().clear();
    w->key(Qt::Key_Z);
    QCOMPARE(w->ui().boxes.size(), 1);
    QVERIFY(w->ui().boxes[0].defaultNo);
    QVERIFY2(w->ui().boxes[0].text.contains(
                 QStringLiteral("These will be granted by BOSS instead: user FRED SELECT on PARTS (granted by WORKER), "
                                "user W3 SELECT on PARTS (granted by WORKER).")),
             qPrintable(w->ui().boxes[0].text));
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(w->everyRow(), revoked);

    w->ui().boxes.clear();
    w->ui().answers = {QMessageBox::Yes};
    w->key(Qt::Key_Z);
    QCOMPARE(w->statements(),
             QStringList({"GRANT SELECT ON PARTS TO WORKER WITH GRANT OPTION", "GRANT SELECT ON PARTS TO W3"}));
    QStringList expected = revoked;
    expected << QStringLiteral("WORKER PARTS S by BOSS G") << QStringLiteral("W3 PARTS S by BOSS");
    expected.sort();
    QCOMPARE(w->everyRow(), expected);
}

// An undo the server refuses rolls back, says why, and stays to be tried again.
void TestUndo::failedUndoKeepsItsEntry()
{
    byUserOn(QStringLiteral("BOSS"), QStringLiteral("FRED"), QStringLiteral("PARTS"));
    w->key(Qt::Key_S);
    w->key(Qt::Key_S);
    // BOSS can no longer give SELECT on PARTS.
    runAs(w->db, {"SYSDBA: REVOKE GRANT OPTION FOR SELECT ON PARTS FROM BOSS"});
    const QStringList now = w->everyRow();
    w->ui().boxes.clear();
    // The undo asks first: BOSS's own right changed since.
    w->ui().answers = {QMessageBox::Yes};
    w->key(Qt::Key_Z);
    QCOMPARE(w->ui().boxes.size(), 2);
    QVERIFY(w->ui().boxes[0].text.contains(QStringLiteral("No longer with the grant option: user BOSS SELECT")));
    QVERIFY2(w->ui().boxes[1].text.startsWith(QStringLiteral("Statement: GRANT SELECT ON PARTS TO FRED")),
             qPrintable(w->ui().boxes[1].text));
    QCOMPARE(w->everyRow(), now);
    QCOMPARE(undoText(), QStringLiteral("Undo Revoke SELECT"));
}

// An undo that can send nothing because the rows in its way are somebody else's, which the
// login may not revoke, says so and stays to be taken back.
void TestUndo::rowsLeftAloneKeepTheEntry()
{
    byUserOn(QStringLiteral("BOSS"), QStringLiteral("FRED"), QStringLiteral("PARTS"));
    w->key(Qt::Key_S);
    runAs(w->db, {"SYSDBA: REVOKE SELECT ON PARTS FROM FRED GRANTED BY BOSS", "SYSDBA: GRANT SELECT ON PARTS TO FRED"});
    const QStringList now = w->everyRow();
    w->ui().answers = {QMessageBox::Yes, QMessageBox::Yes};
    w->statements().clear();
    w->key(Qt::Key_Z);
    QCOMPARE(w->ui().boxes.size(), 2);
    QVERIFY2(w->ui().boxes[1].text.contains(QStringLiteral("user FRED SELECT on PARTS (granted by SYSDBA)")),
             qPrintable(w->ui().boxes[1].text));
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(w->everyRow(), now);
    QCOMPARE(undoText(), QStringLiteral("Undo Grant SELECT"));
}

// The history outlives a lost connection when the same login reconnects to the same alias;
// choosing an alias otherwise starts it afresh.
void TestUndo::historyAcrossConnections()
{
    byUserOn(QStringLiteral("SYSDBA"), QStringLiteral("FRED"), QStringLiteral("PARTS"));
    const QStringList start = w->everyRow();
    w->key(Qt::Key_S);
    testing::Check(w->db).execute(
        QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    w->key(Qt::Key_I); // meets the lost connection
    QVERIFY(!KelvaronForm->Database->connected());
    w->ui().boxes.clear();
    byUserOn(QStringLiteral("SYSDBA"), QStringLiteral("FRED"), QStringLiteral("PARTS"));
    QCOMPARE(undoText(), QStringLiteral("Undo Grant SELECT"));
    w->key(Qt::Key_Z);
    QCOMPARE(w->everyRow(), start);

    w->key(Qt::Key_S);
    w->connectAs();
    QCOMPARE(undoText(), QString());
}

QTEST_MAIN(TestUndo)
#include "test_undo.moc"
