// The window while another connection changes the same rows: what a key sends follows what the
// window showed, the lists keep their current names, a re-read put off by a dialog still
// comes, the lists after a command hold what the server holds, No and Cancel move nothing,
// and a plan the user agreed to is checked again in the transaction that sends it.

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "platform/Errors.h"
#include "platform/Journal.h"
#include "support/Support.h"

#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using testing::current;
using testing::flags;
using testing::moveTo;

class TestConcurrent : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void toggleActsOnWhatTheCellShowed_data();
    void toggleActsOnWhatTheCellShowed();
    void toggleOfSeveralRowsIsFramedByItsIntent();
    void idleRereadKeepsCurrentNames();
    void rereadPutOffByADialogStillComes();
    void navigatorPutsOffTheReread();
    void listsAfterACommandHoldWhatTheServerHolds_data();
    void listsAfterACommandHoldWhatTheServerHolds();
    void noMovesNothing();
    void cancelJustBeforeCommitChangesNothing();
    void planChangedWhileAskingIsAskedAgain();
    void snapshotRevokeMeetsLaterCommits_data();
    void snapshotRevokeMeetsLaterCommits();
    void othersRowsAreAskedAboutBeforeSending();
    void internalConsistencyCheckEndsTheAttachment();
    void aGrantTheServerCannotTakeIsRefused();
    void renameGivesBackToAFunction();

private:
    std::unique_ptr<testing::Window> w;
};

void TestConcurrent::init()
{
    QStringList fixture = testing::fixture();
    fixture << QStringLiteral("CREATE TABLE PLAIN (ID INTEGER)") << QStringLiteral("GRANT SELECT ON PLAIN TO ALICE")
            << QStringLiteral("GRANT SELECT ON PLAIN TO BOB") << QStringLiteral("GRANT SELECT ON PLAIN TO CAROL")
            << QStringLiteral("CREATE PROCEDURE NOBODYS AS BEGIN END")
            << QStringLiteral("REVOKE EXECUTE ON PROCEDURE NOBODYS FROM SYSDBA");
    w = std::make_unique<testing::Window>(fixture);
}

void TestConcurrent::cleanup()
{
    w.reset();
}

// The other connection changes the pair after the window showed it: the key asks for the
// other state of what was shown, and the server already holds it, so nothing is sent.
void TestConcurrent::toggleActsOnWhatTheCellShowed_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("a shown letter revoked elsewhere, key")
        << "REVOKE SELECT ON PLAIN FROM ALICE" << 1 << false << "-----";
    QTest::newRow("a shown letter revoked elsewhere, menu")
        << "REVOKE SELECT ON PLAIN FROM ALICE" << 1 << true << "-----";
    QTest::newRow("an empty cell granted elsewhere, key") << "GRANT INSERT ON PLAIN TO ALICE" << 3 << false << "S-I--";
    QTest::newRow("an empty cell granted elsewhere, menu") << "GRANT INSERT ON PLAIN TO ALICE" << 3 << true << "S-I--";
}

void TestConcurrent::toggleActsOnWhatTheCellShowed()
{
    QFETCH(QString, elsewhere);
    QFETCH(int, column);
    QFETCH(bool, byMenu);
    QFETCH(QString, shownAfter);
    w->connectAs();
    w->place(QStringLiteral("ALICE"), QStringLiteral("PLAIN"));
    QCOMPARE(flags(), QStringLiteral("S----"));
    testing::Check(w->db).execute(elsewhere);
    const QStringList before = w->rows();
    if (byMenu) {
        w->ui().menuChoice = QStringLiteral("PrivilegeItem");
        KelvaronForm->DetailGrid->setCurrentIndex(
            KelvaronForm->DetailGrid->model()->index(KelvaronForm->DetailQuery->recNo(), column));
        KelvaronForm->popupGridMenu(KelvaronForm->DetailGrid, {});
    } else {
        const Qt::Key keys[] = {Qt::Key_unknown, Qt::Key_S, Qt::Key_U, Qt::Key_I, Qt::Key_D};
        w->key(keys[column]);
    }
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(w->rows(), before);
    QCOMPARE(flags(), shownAfter); // read again
    QCOMPARE(w->ui().texts(), QStringList());
}

// FRED's SELECT on PLAIN comes from two grantors: its revoke is framed by what was asked for.
void TestConcurrent::toggleOfSeveralRowsIsFramedByItsIntent()
{
    {
        testing::Check sysdba(w->db);
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO FRED"));
        testing::Check(w->db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT SELECT ON PLAIN TO FRED"));
    }
    w->connectAs();
    w->place(QStringLiteral("FRED"), QStringLiteral("PLAIN"));
    w->key(Qt::Key_S);
    QCOMPARE(w->statements(),
             QStringList({"REVOKE SELECT ON PLAIN FROM FRED GRANTED BY BOSS", "REVOKE SELECT ON PLAIN FROM FRED"}));
    QFile file(platform::Journal::path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString journal = QString::fromUtf8(file.readAll());
    QVERIFY2(journal.contains(QStringLiteral("\tbegin Revoke SELECT\n")), qPrintable(journal));
}

// BOB is current when the other connection takes his last row: the idle re-read keeps him
// (with empty flags), and Ctrl+R then acts on BOB, not on the name before him.
void TestConcurrent::idleRereadKeepsCurrentNames()
{
    w->connectAs();
    w->place(QStringLiteral("BOB"), QStringLiteral("PLAIN"));
    testing::Check(w->db).execute(QStringLiteral("REVOKE SELECT ON PLAIN FROM BOB"));
    testing::reread();
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("BOB"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("PLAIN"));
    QCOMPARE(flags(), QStringLiteral("-----"));
    w->key(Qt::Key_R);
    QCOMPARE(w->statements(), QStringList());
    QVERIFY(testing::Check(w->db).holds(QStringLiteral("ALICE"), QStringLiteral("PLAIN"), QLatin1Char('S')));

    // Once the user moves off it, the next re-read lets it go.
    KelvaronForm->MasterQuery->prior();
    testing::reread();
    QVERIFY(!testing::Window::listed(KelvaronForm->MasterQuery).contains(QStringLiteral("BOB")));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));

    // The same in the right-hand list: PLAIN stays current in By Relation mode's detail.
    w->view(false);
    w->place(QStringLiteral("PLAIN"), QStringLiteral("CAROL"));
    testing::Check(w->db).execute(QStringLiteral("REVOKE SELECT ON PLAIN FROM CAROL"));
    testing::reread();
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("CAROL"));
    QCOMPARE(flags(), QStringLiteral("-----"));
}

// A re-read due while the copy dialog is open comes once it has closed.
void TestConcurrent::rereadPutOffByADialogStillComes()
{
    w->connectAs();
    w->place(QStringLiteral("ALICE"), QStringLiteral("PLAIN"));
    testing::Check(w->db).execute(QStringLiteral("GRANT SELECT ON PLAIN TO NEWBIE"));
    // A step starts the wait for an idle moment, and the dialog opens within it.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Down);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("BOB"));
    w->ui().onModal = [](QDialog *) {
        QTest::qWait(2 * TKelvaronForm::rereadDelay);
        return int(QDialog::Rejected);
    };
    KelvaronForm->UserCopyItem->trigger();
    QVERIFY(!testing::Window::listed(KelvaronForm->MasterQuery).contains(QStringLiteral("NEWBIE")));
    QTRY_VERIFY_WITH_TIMEOUT(testing::Window::listed(KelvaronForm->MasterQuery).contains(QStringLiteral("NEWBIE")),
                             3000);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("BOB"));
}

void TestConcurrent::navigatorPutsOffTheReread()
{
    w->connectAs();
    testing::Check(w->db).execute(QStringLiteral("GRANT SELECT ON PLAIN TO NEWBIE"));
    QTest::mouseClick(KelvaronForm->MasterNavigator->button(platform::Navigator::Next), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(testing::Window::listed(KelvaronForm->MasterQuery).contains(QStringLiteral("NEWBIE")),
                             3000);
}

// After each command both lists hold what the server holds for the names it touched, each
// keeping its current name, without the whole lists being read again.
void TestConcurrent::listsAfterACommandHoldWhatTheServerHolds_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("relations");
    QTest::addColumn<QString>("currentUser");
    // FRED holds nothing on PLAIN: copying that to BOB and CAROL takes their last rows.
    QTest::newRow("copy to users takes a last row")
        << "copyToUsers" << QStringList({"ALICE", "FRED", "SYSDBA", "fred"})
        << QStringList({"ADD_ONE", "CUSTOMER", "GET_ONE", "ORDERS", "PARTS", "PLAIN", "V_ORDERS"}) << "FRED";
    // GET_ONE's EXECUTE copied to a procedure nobody held anything on.
    QTest::newRow("copy to relations gives a first row")
        << "copyToRelations" << QStringList({"ALICE", "BOB", "CAROL", "FRED", "SYSDBA", "fred"})
        << QStringList({"ADD_ONE", "CUSTOMER", "GET_ONE", "NOBODYS", "ORDERS", "PARTS", "PLAIN", "V_ORDERS"}) << "FRED";
    QTest::newRow("copy to relations gives a first row, by relation")
        << "copyToRelationsByRelation" << QStringList({"ALICE", "BOB", "CAROL", "FRED", "SYSDBA", "fred"})
        << QStringList({"ADD_ONE", "CUSTOMER", "GET_ONE", "NOBODYS", "ORDERS", "PARTS", "PLAIN", "V_ORDERS"}) << "FRED";
    // BOB renamed to BOBBY: the old name leaves the list, which stands just before BOBBY.
    QTest::newRow("rename") << "rename" << QStringList({"ALICE", "BOBBY", "CAROL", "FRED", "SYSDBA", "fred"})
                            << QStringList({"ADD_ONE", "CUSTOMER", "GET_ONE", "ORDERS", "PARTS", "PLAIN", "V_ORDERS"})
                            << "ALICE";
    // In By Relation mode the removed user leaves the user list, which stands on the next name.
    QTest::newRow("remove by relation") << "remove" << QStringList({"ALICE", "BOB", "FRED", "SYSDBA", "fred"})
                                        << QStringList({"ADD_ONE", "CUSTOMER", "GET_ONE", "ORDERS", "PARTS", "PLAIN",
                                                        "V_ORDERS"})
                                        << "FRED";
}

void TestConcurrent::listsAfterACommandHoldWhatTheServerHolds()
{
    QFETCH(QString, command);
    QFETCH(QStringList, users);
    QFETCH(QStringList, relations);
    QFETCH(QString, currentUser);
    w->connectAs();
    if (command == QLatin1String("remove"))
        w->view(false);
    if (command.endsWith(QLatin1String("ByRelation")))
        w->view(false);
    const quint64 userReads = KelvaronForm->MasterQuery->generation();
    const quint64 detailReads = KelvaronForm->DetailQuery->generation();
    if (command == QLatin1String("copyToUsers")) {
        w->place(QStringLiteral("FRED"), QStringLiteral("PLAIN"));
        w->answerCopy({"BOB", "CAROL"});
        KelvaronForm->UserCopyItem->trigger();
    } else if (command.startsWith(QLatin1String("copyToRelations"))) {
        QVERIFY(!testing::Window::listed(KelvaronForm->DetailQuery).contains(QStringLiteral("NOBODYS")));
        if (command.endsWith(QLatin1String("ByRelation"))) {
            w->place(QStringLiteral("GET_ONE"), QStringLiteral("FRED"));
        } else {
            w->place(QStringLiteral("FRED"), QStringLiteral("GET_ONE"));
        }
        w->answerCopy({"NOBODYS"});
        KelvaronForm->TableCopyItem->trigger();
    } else if (command == QLatin1String("rename")) {
        w->place(QStringLiteral("BOB"), QStringLiteral("PLAIN"));
        w->ui().inputs << QStringLiteral("BOBBY");
        KelvaronForm->RenameItem->trigger();
    } else {
        w->place(QStringLiteral("PLAIN"), QStringLiteral("CAROL"));
        w->ui().answers << QMessageBox::Yes;
        KelvaronForm->RemoveItem->trigger();
    }
    QVERIFY2(!w->statements().isEmpty(), qPrintable(w->ui().texts().join('\n')));
    QCOMPARE(testing::Window::listed(KelvaronForm->userSet()), users);
    QVERIFY2(testing::Window::listed(KelvaronForm->relationSet()) == relations,
             qPrintable(testing::Window::listed(KelvaronForm->relationSet()).join(' ')));
    QCOMPARE(current(KelvaronForm->userSet()), currentUser);
    QCOMPARE(KelvaronForm->MasterQuery->generation(), userReads);
    QCOMPARE(KelvaronForm->DetailQuery->generation(), detailReads);
    // What a re-read of the whole lists would show.
    KelvaronForm->MasterQuery->forgetKeptName();
    KelvaronForm->DetailQuery->forgetKeptName();
    testing::reread();
    QCOMPARE(testing::Window::listed(KelvaronForm->userSet()), users);
    QVERIFY2(testing::Window::listed(KelvaronForm->relationSet()) == relations,
             qPrintable(testing::Window::listed(KelvaronForm->relationSet()).join(' ')));
}

// No to the question before a rename: nothing is sent and nothing moves.
void TestConcurrent::noMovesNothing()
{
    {
        testing::Check sysdba(w->db);
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        testing::Check(w->db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT SELECT ON PLAIN TO WORKER"));
    }
    w->connectAs();
    w->place(QStringLiteral("BOSS"), QStringLiteral("PLAIN"));
    const quint64 reads = KelvaronForm->MasterQuery->generation();
    const QStringList before = w->rows();
    w->ui().inputs << QStringLiteral("ZED");
    w->ui().answers << QMessageBox::No;
    KelvaronForm->RenameItem->trigger();
    QCOMPARE(w->ui().boxes.size(), 1); // the question
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(w->rows(), before);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("BOSS"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("PLAIN"));
    QCOMPARE(KelvaronForm->MasterQuery->generation(), reads);
}

// A command of more than 100 statements reads Cancel once more before its commit.
void TestConcurrent::cancelJustBeforeCommitChangesNothing()
{
    {
        testing::Check sysdba(w->db);
        for (int i = 0; i < 101; ++i) {
            sysdba.execute(QStringLiteral("CREATE TABLE MANY%1 (ID INTEGER)").arg(i, 3, 10, QLatin1Char('0')));
            sysdba.execute(QStringLiteral("GRANT SELECT ON MANY%1 TO MANYUSER").arg(i, 3, 10, QLatin1Char('0')));
        }
    }
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("MANYUSER"));
    const QStringList before = w->rows();
    w->ui().inputs << QStringLiteral("COPIED");
    w->ui().cancelBefore = 101; // after the last statement
    KelvaronForm->CopyNewAllItem->trigger();
    QCOMPARE(w->statements().size(), 101);
    QCOMPARE(w->ui().progressTotal, 101);
    QCOMPARE(w->rows(), before);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("MANYUSER"));
    QVERIFY(!testing::Window::listed(KelvaronForm->MasterQuery).contains(QStringLiteral("COPIED")));
}

// While the rename's question is open, another connection grants the old user INSERT on the
// same relation: the REVOKE ALL would take it without moving it. The window finds out in the
// write transaction, sends nothing, and asks again with the new rows.
void TestConcurrent::planChangedWhileAskingIsAskedAgain()
{
    {
        testing::Check sysdba(w->db);
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        testing::Check(w->db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT SELECT ON PLAIN TO WORKER"));
    }
    w->connectAs();
    w->place(QStringLiteral("BOSS"), QStringLiteral("PLAIN"));
    w->ui().inputs << QStringLiteral("ZED");
    w->ui().answers << QMessageBox::Yes << QMessageBox::Yes;
    int asked = 0;
    // BOSS holds SELECT with the grant option and INSERT without: one REVOKE ALL takes both.
    w->ui().onAsk = [&] {
        if (++asked == 1)
            testing::Check(w->db).execute(QStringLiteral("GRANT INSERT ON PLAIN TO BOSS"));
    };
    KelvaronForm->RenameItem->trigger();
    QCOMPARE(asked, 2);
    QCOMPARE(w->statements(),
             QStringList({"GRANT SELECT ON PLAIN TO ZED WITH GRANT OPTION", "GRANT INSERT ON PLAIN TO ZED",
                          "REVOKE ALL ON PLAIN FROM BOSS", "GRANT SELECT ON PLAIN TO WORKER"}));
    const QStringList rows = w->rows();
    QVERIFY2(rows.contains(QStringLiteral("ZED PLAIN I by SYSDBA")), qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains(QStringLiteral("WORKER PLAIN S by SYSDBA")), qPrintable(rows.join('\n')));
    for (const QString &row : rows)
        QVERIFY2(!row.startsWith(QStringLiteral("BOSS ")), qPrintable(row));
}

// What a REVOKE in a write transaction does when another attachment committed a change to the
// same relation's privileges after that transaction began (the window's transactions are
// snapshots): whether the later change touched the same user or row or not, the revoke or its
// commit fails with an update conflict, and nothing of it stays.
void TestConcurrent::snapshotRevokeMeetsLaterCommits_data()
{
    QTest::addColumn<QString>("later");
    QTest::newRow("a later grant to the same user") << "GRANT INSERT ON PLAIN TO LATE";
    QTest::newRow("a later revoke of the same row") << "REVOKE SELECT ON PLAIN FROM LATE";
    QTest::newRow("a later grant to somebody else") << "GRANT INSERT ON PLAIN TO OTHER";
}

void TestConcurrent::snapshotRevokeMeetsLaterCommits()
{
    QFETCH(QString, later);
    testing::Check(w->db).execute(QStringLiteral("GRANT SELECT ON PLAIN TO LATE"));
    platform::Connection first;
    first.attach(w->db, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    platform::WriteTransaction transaction(&first);
    testing::Check(w->db).execute(later);
    const QStringList committed = w->rows();
    try {
        transaction.execute(QStringLiteral("REVOKE ALL ON PLAIN FROM LATE"));
        transaction.commit();
        QFAIL("the revoke and its commit went through");
    } catch (const platform::EngineError &e) {
        QVERIFY2(e.conflict(), qPrintable(e.message()));
    }
    transaction.rollback();
    QCOMPARE(w->rows(), committed);
}

// Remove by a login that may not revoke what SYSDBA granted: asked before anything is sent.
void TestConcurrent::othersRowsAreAskedAboutBeforeSending()
{
    {
        testing::Check sysdba(w->db);
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        testing::Check(w->db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOB"));
    }
    w->connectAs(QStringLiteral("BOSS"));
    w->place(QStringLiteral("BOB"), QStringLiteral("PLAIN"));
    const QStringList before = w->rows();
    w->ui().answers << QMessageBox::Yes << QMessageBox::No;
    KelvaronForm->RemoveItem->trigger();
    QCOMPARE(w->ui().boxes.size(), 2);
    QVERIFY2(w->ui().boxes[1].text.contains(QStringLiteral("BOB SELECT on PLAIN (granted by SYSDBA)")),
             qPrintable(w->ui().boxes[1].text));
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(w->rows(), before);

    w->ui().answers << QMessageBox::Yes << QMessageBox::Yes;
    KelvaronForm->RemoveItem->trigger();
    QCOMPARE(w->statements(), QStringList{"REVOKE SELECT ON PLAIN FROM BOB"});
    QCOMPARE(w->ui().boxes.size(), 4); // no box afterwards
    QVERIFY(w->rows().contains(QStringLiteral("BOB PLAIN S by SYSDBA")));
}

// A grant to a package on a table with a column-limited grant stops the attachment with an
// internal consistency check: the engine treats it as a lost connection.
void TestConcurrent::internalConsistencyCheckEndsTheAttachment()
{
    {
        testing::Check sysdba(w->db);
        sysdba.execute(QStringLiteral("CREATE PACKAGE PK AS BEGIN PROCEDURE P; END"));
        sysdba.execute(QStringLiteral("CREATE PACKAGE BODY PK AS BEGIN PROCEDURE P AS BEGIN END END"));
        sysdba.execute(QStringLiteral("GRANT UPDATE (ID) ON PLAIN TO BOB"));
    }
    platform::Connection connection;
    connection.attach(w->db, QStringLiteral("SYSDBA"), QString());
    try {
        connection.execute(QStringLiteral("GRANT SELECT ON PLAIN TO PACKAGE PK"));
        QFAIL("the grant went through");
    } catch (const platform::EngineError &e) {
        QVERIFY2(e.connectionLost(), qPrintable(e.message()));
    }
    QVERIFY(!connection.connected());
    connection.close();
    QVERIFY(!w->rows().contains(QStringLiteral("PK PLAIN S by SYSDBA")));
}

// A copy that would put a grant on some columns beside a grant to a package on one table is
// refused before anything is sent: the connection stays, and nothing changes.
void TestConcurrent::aGrantTheServerCannotTakeIsRefused()
{
    {
        testing::Check sysdba(w->db);
        sysdba.execute(QStringLiteral("CREATE PACKAGE PK AS BEGIN PROCEDURE P; END"));
        sysdba.execute(QStringLiteral("CREATE PACKAGE BODY PK AS BEGIN PROCEDURE P AS BEGIN END END"));
        sysdba.execute(QStringLiteral("CREATE TABLE T2 (ID INTEGER)"));
        sysdba.execute(QStringLiteral("GRANT UPDATE (ID) ON PLAIN TO BOB WITH GRANT OPTION"));
        sysdba.execute(QStringLiteral("GRANT SELECT ON T2 TO PACKAGE PK"));
        sysdba.execute(QStringLiteral("GRANT INSERT ON T2 TO ALICE"));
    }
    w->connectAs();
    const QStringList before = w->rows();
    w->place(QStringLiteral("BOB"), QStringLiteral("PLAIN"));
    w->answerCopy({QStringLiteral("T2")});
    KelvaronForm->TableCopyItem->trigger();
    QCOMPARE(w->statements(), QStringList());
    QCOMPARE(w->ui().boxes.size(), 1);
    const QString text = w->ui().boxes[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("Nothing was sent"))
                 && text.contains(QStringLiteral("GRANT UPDATE (ID) ON "
                                                 "T2 TO BOB"))
                 && text.contains(QStringLiteral("package PK SELECT on T2")),
             qPrintable(text));
    QVERIFY(KelvaronForm->Database->connected());
    QCOMPARE(w->rows(), before);
    // The window goes on: a toggle on the same user works.
    w->key(Qt::Key_S);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("REVOKE SELECT ON PLAIN FROM BOB")});
}

// What BOSS gave on to a stored function goes with his rows and comes back to the function,
// named by its kind: a bare name would make a grant to a user.
void TestConcurrent::renameGivesBackToAFunction()
{
    {
        testing::Check sysdba(w->db);
        sysdba.execute(QStringLiteral("CREATE FUNCTION F_ONE RETURNS INTEGER AS BEGIN RETURN 1; END"));
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        testing::Check(w->db, QStringLiteral("BOSS"))
            .execute(QStringLiteral("GRANT SELECT ON PLAIN TO FUNCTION F_ONE"));
    }
    w->connectAs();
    w->place(QStringLiteral("BOSS"), QStringLiteral("PLAIN"));
    w->ui().inputs << QStringLiteral("ZED");
    w->ui().answers << QMessageBox::Yes;
    KelvaronForm->RenameItem->trigger();
    QCOMPARE(w->ui().boxes.size(), 1);
    QVERIFY2(w->ui().boxes[0].text.contains(QStringLiteral("function F_ONE SELECT on PLAIN")),
             qPrintable(w->ui().boxes[0].text));
    QCOMPARE(w->statements(),
             QStringList({"GRANT SELECT ON PLAIN TO ZED WITH GRANT OPTION", "REVOKE ALL ON PLAIN FROM BOSS",
                          "GRANT SELECT ON PLAIN TO FUNCTION F_ONE"}));
    QCOMPARE(testing::Check(w->db).rows(
                 QStringLiteral("SELECT RDB$USER_TYPE, RDB$GRANTOR FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'F_ONE' "
                                "AND RDB$RELATION_NAME = 'PLAIN'")),
             QStringList{"15|SYSDBA"});
}

QTEST_MAIN(TestConcurrent)
#include "test_concurrent.moc"
