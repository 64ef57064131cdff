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

using testing::current;
using testing::flags;
using testing::moveTo;

namespace {

QStringList listed(platform::DataSet *list)
{
    QStringList out;
    for (int r = 0; r < list->recordCount(); ++r)
        out << list->valueAt(r, 0);
    return out;
}

// Every privilege row outside the system relations, "USER RELATION CODE[/COLUMN] by GRANTOR[ G]".
QStringList allRows(const QString &db)
{
    return testing::Check(db).rows(QStringLiteral(
        "SELECT TRIM(RDB$USER) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$PRIVILEGE) "
        "|| COALESCE('/' || TRIM(RDB$FIELD_NAME), '') || ' by ' || COALESCE(TRIM(RDB$GRANTOR), '-') "
        "|| IIF(RDB$GRANT_OPTION = 1, ' G', '') FROM RDB$USER_PRIVILEGES "
        "WHERE RDB$OBJECT_TYPE IN (0, 5) AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
        "AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$' ORDER BY 1"));
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, k, modifiers);
}

// Chooses the given entries of the copy dialog and presses OK.
void answerCopy(testing::Forms *forms, const QStringList &targets)
{
    forms->ui.onModal = [targets](QDialog *dialog) {
        if (dialog != CopyForm)
            return int(QDialog::Rejected);
        for (int i = 0; i < CopyForm->CopyList->count(); ++i) {
            QListWidgetItem *item = CopyForm->CopyList->item(i);
            item->setSelected(targets.contains(item->text()));
        }
        return int(QDialog::Accepted);
    };
}

} // namespace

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
    void renameGivesBackToAFunction();

private:
    void connectAs(const QString &user = QStringLiteral("SYSDBA"));
    void place(const QString &master, const QString &detail);

    testing::Sandbox *m_sandbox = nullptr;
    testing::Forms *m_forms = nullptr;
    QString m_db;
};

void TestConcurrent::init()
{
    m_sandbox = new testing::Sandbox;
    QStringList fixture = testing::fixture();
    fixture << QStringLiteral("CREATE TABLE PLAIN (ID INTEGER)") << QStringLiteral("GRANT SELECT ON PLAIN TO ALICE")
            << QStringLiteral("GRANT SELECT ON PLAIN TO BOB") << QStringLiteral("GRANT SELECT ON PLAIN TO CAROL")
            << QStringLiteral("CREATE PROCEDURE NOBODYS AS BEGIN END")
            << QStringLiteral("REVOKE EXECUTE ON PROCEDURE NOBODYS FROM SYSDBA");
    m_db = m_sandbox->createDatabase(QStringLiteral("concurrent.fdb"), fixture);
    m_sandbox->writeAliases({{QStringLiteral("TEST"), m_db}});
    m_forms = new testing::Forms;
    m_forms->show();
}

void TestConcurrent::cleanup()
{
    delete m_forms;
    delete m_sandbox;
}

void TestConcurrent::connectAs(const QString &user)
{
    m_forms->choose(QStringLiteral("TEST"), user);
    QVERIFY(KelvaronForm->Database->connected());
    QVERIFY(m_forms->ui.boxes.isEmpty());
}

void TestConcurrent::place(const QString &master, const QString &detail)
{
    moveTo(KelvaronForm->MasterQuery, master);
    moveTo(KelvaronForm->DetailQuery, detail);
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
    connectAs();
    place(QStringLiteral("ALICE"), QStringLiteral("PLAIN"));
    QCOMPARE(flags(), QStringLiteral("S----"));
    testing::Check(m_db).execute(elsewhere);
    const QStringList before = allRows(m_db);
    if (byMenu) {
        m_forms->ui.menuChoice = QStringLiteral("PrivilegeItem");
        KelvaronForm->DetailGrid->setCurrentIndex(
            KelvaronForm->DetailGrid->model()->index(KelvaronForm->DetailQuery->recNo(), column));
        KelvaronForm->popupGridMenu(KelvaronForm->DetailGrid, {});
    } else {
        const Qt::Key keys[] = {Qt::Key_unknown, Qt::Key_S, Qt::Key_U, Qt::Key_I, Qt::Key_D};
        key(keys[column]);
    }
    QCOMPARE(m_forms->statements, QStringList());
    QCOMPARE(allRows(m_db), before);
    QCOMPARE(flags(), shownAfter); // read again
    QCOMPARE(m_forms->ui.texts(), QStringList());
}

// FRED's SELECT on PLAIN comes from two grantors: its revoke is framed by what was asked for.
void TestConcurrent::toggleOfSeveralRowsIsFramedByItsIntent()
{
    {
        testing::Check sysdba(m_db);
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO FRED"));
        testing::Check(m_db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT SELECT ON PLAIN TO FRED"));
    }
    connectAs();
    place(QStringLiteral("FRED"), QStringLiteral("PLAIN"));
    key(Qt::Key_S);
    QCOMPARE(m_forms->statements,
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
    connectAs();
    place(QStringLiteral("BOB"), QStringLiteral("PLAIN"));
    testing::Check(m_db).execute(QStringLiteral("REVOKE SELECT ON PLAIN FROM BOB"));
    KelvaronForm->RereadLists();
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("BOB"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("PLAIN"));
    QCOMPARE(flags(), QStringLiteral("-----"));
    key(Qt::Key_R);
    QCOMPARE(m_forms->statements, QStringList());
    QVERIFY(testing::Check(m_db).holds(QStringLiteral("ALICE"), QStringLiteral("PLAIN"), QLatin1Char('S')));

    // Once the user moves off it, the next re-read lets it go.
    KelvaronForm->MasterQuery->prior();
    KelvaronForm->RereadLists();
    QVERIFY(!listed(KelvaronForm->MasterQuery).contains(QStringLiteral("BOB")));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));

    // The same in the right-hand list: PLAIN stays current in By Relation mode's detail.
    KelvaronForm->ByTableRadio->click();
    place(QStringLiteral("PLAIN"), QStringLiteral("CAROL"));
    testing::Check(m_db).execute(QStringLiteral("REVOKE SELECT ON PLAIN FROM CAROL"));
    KelvaronForm->RereadLists();
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("CAROL"));
    QCOMPARE(flags(), QStringLiteral("-----"));
}

// A re-read due while the copy dialog is open comes once it has closed.
void TestConcurrent::rereadPutOffByADialogStillComes()
{
    connectAs();
    place(QStringLiteral("ALICE"), QStringLiteral("PLAIN"));
    testing::Check(m_db).execute(QStringLiteral("GRANT SELECT ON PLAIN TO NEWBIE"));
    // A step starts the wait for an idle moment, and the dialog opens within it.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Down);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("BOB"));
    m_forms->ui.onModal = [](QDialog *) {
        QTest::qWait(2 * TKelvaronForm::rereadDelay);
        return int(QDialog::Rejected);
    };
    KelvaronForm->UserCopyItem->trigger();
    QVERIFY(!listed(KelvaronForm->MasterQuery).contains(QStringLiteral("NEWBIE")));
    QTRY_VERIFY_WITH_TIMEOUT(listed(KelvaronForm->MasterQuery).contains(QStringLiteral("NEWBIE")), 3000);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("BOB"));
}

void TestConcurrent::navigatorPutsOffTheReread()
{
    connectAs();
    testing::Check(m_db).execute(QStringLiteral("GRANT SELECT ON PLAIN TO NEWBIE"));
    QTest::mouseClick(KelvaronForm->MasterNavigator->button(platform::Navigator::Next), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(listed(KelvaronForm->MasterQuery).contains(QStringLiteral("NEWBIE")), 3000);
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
    connectAs();
    if (command == QLatin1String("remove"))
        KelvaronForm->ByTableRadio->click();
    if (command.endsWith(QLatin1String("ByRelation")))
        KelvaronForm->ByTableRadio->click();
    const quint64 userReads = KelvaronForm->MasterQuery->generation();
    const quint64 detailReads = KelvaronForm->DetailQuery->generation();
    if (command == QLatin1String("copyToUsers")) {
        place(QStringLiteral("FRED"), QStringLiteral("PLAIN"));
        answerCopy(m_forms, {"BOB", "CAROL"});
        KelvaronForm->UserCopyItem->trigger();
    } else if (command.startsWith(QLatin1String("copyToRelations"))) {
        QVERIFY(!listed(KelvaronForm->DetailQuery).contains(QStringLiteral("NOBODYS")));
        if (command.endsWith(QLatin1String("ByRelation"))) {
            place(QStringLiteral("GET_ONE"), QStringLiteral("FRED"));
        } else {
            place(QStringLiteral("FRED"), QStringLiteral("GET_ONE"));
        }
        answerCopy(m_forms, {"NOBODYS"});
        KelvaronForm->TableCopyItem->trigger();
    } else if (command == QLatin1String("rename")) {
        place(QStringLiteral("BOB"), QStringLiteral("PLAIN"));
        m_forms->ui.inputs << QStringLiteral("BOBBY");
        KelvaronForm->RenameItem->trigger();
    } else {
        place(QStringLiteral("PLAIN"), QStringLiteral("CAROL"));
        m_forms->ui.answers << QMessageBox::Yes;
        KelvaronForm->RemoveItem->trigger();
    }
    QVERIFY2(!m_forms->statements.isEmpty(), qPrintable(m_forms->ui.texts().join('\n')));
    QCOMPARE(listed(KelvaronForm->userSet()), users);
    QVERIFY2(listed(KelvaronForm->relationSet()) == relations,
             qPrintable(listed(KelvaronForm->relationSet()).join(' ')));
    QCOMPARE(current(KelvaronForm->userSet()), currentUser);
    QCOMPARE(KelvaronForm->MasterQuery->generation(), userReads);
    QCOMPARE(KelvaronForm->DetailQuery->generation(), detailReads);
    // What a re-read of the whole lists would show.
    KelvaronForm->MasterQuery->forgetKeptName();
    KelvaronForm->DetailQuery->forgetKeptName();
    KelvaronForm->RereadLists();
    QCOMPARE(listed(KelvaronForm->userSet()), users);
    QCOMPARE(listed(KelvaronForm->relationSet()), relations);
}

// No to the question before a rename: nothing is sent and nothing moves.
void TestConcurrent::noMovesNothing()
{
    {
        testing::Check sysdba(m_db);
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        testing::Check(m_db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT SELECT ON PLAIN TO WORKER"));
    }
    connectAs();
    place(QStringLiteral("BOSS"), QStringLiteral("PLAIN"));
    const quint64 reads = KelvaronForm->MasterQuery->generation();
    const QStringList before = allRows(m_db);
    m_forms->ui.inputs << QStringLiteral("ZED");
    m_forms->ui.answers << QMessageBox::No;
    KelvaronForm->RenameItem->trigger();
    QCOMPARE(m_forms->ui.boxes.size(), 1); // the question
    QCOMPARE(m_forms->statements, QStringList());
    QCOMPARE(allRows(m_db), before);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("BOSS"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("PLAIN"));
    QCOMPARE(KelvaronForm->MasterQuery->generation(), reads);
}

// A command of more than 100 statements reads Cancel once more before its commit.
void TestConcurrent::cancelJustBeforeCommitChangesNothing()
{
    {
        testing::Check sysdba(m_db);
        for (int i = 0; i < 101; ++i) {
            sysdba.execute(QStringLiteral("CREATE TABLE MANY%1 (ID INTEGER)").arg(i, 3, 10, QLatin1Char('0')));
            sysdba.execute(QStringLiteral("GRANT SELECT ON MANY%1 TO MANYUSER").arg(i, 3, 10, QLatin1Char('0')));
        }
    }
    connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("MANYUSER"));
    const QStringList before = allRows(m_db);
    m_forms->ui.inputs << QStringLiteral("COPIED");
    m_forms->ui.cancelBefore = 101; // after the last statement
    KelvaronForm->CopyNewAllItem->trigger();
    QCOMPARE(m_forms->statements.size(), 101);
    QCOMPARE(m_forms->ui.progressTotal, 101);
    QCOMPARE(allRows(m_db), before);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("MANYUSER"));
    QVERIFY(!listed(KelvaronForm->MasterQuery).contains(QStringLiteral("COPIED")));
}

// While the rename's question is open, another connection grants the old user INSERT on the
// same relation: the REVOKE ALL would take it without moving it. The window finds out in the
// write transaction, sends nothing, and asks again with the new rows.
void TestConcurrent::planChangedWhileAskingIsAskedAgain()
{
    {
        testing::Check sysdba(m_db);
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        testing::Check(m_db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT SELECT ON PLAIN TO WORKER"));
    }
    connectAs();
    place(QStringLiteral("BOSS"), QStringLiteral("PLAIN"));
    m_forms->ui.inputs << QStringLiteral("ZED");
    m_forms->ui.answers << QMessageBox::Yes << QMessageBox::Yes;
    int asked = 0;
    // BOSS holds SELECT with the grant option and INSERT without: one REVOKE ALL takes both.
    m_forms->ui.onAsk = [&] {
        if (++asked == 1)
            testing::Check(m_db).execute(QStringLiteral("GRANT INSERT ON PLAIN TO BOSS"));
    };
    KelvaronForm->RenameItem->trigger();
    QCOMPARE(asked, 2);
    QCOMPARE(m_forms->statements,
             QStringList({"GRANT SELECT ON PLAIN TO ZED WITH GRANT OPTION", "GRANT INSERT ON PLAIN TO ZED",
                          "REVOKE ALL ON PLAIN FROM BOSS", "GRANT SELECT ON PLAIN TO WORKER"}));
    const QStringList rows = allRows(m_db);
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
    testing::Check(m_db).execute(QStringLiteral("GRANT SELECT ON PLAIN TO LATE"));
    platform::Connection first;
    first.attach(m_db, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    platform::WriteTransaction transaction(&first);
    testing::Check(m_db).execute(later);
    const QStringList committed = allRows(m_db);
    try {
        transaction.execute(QStringLiteral("REVOKE ALL ON PLAIN FROM LATE"));
        transaction.commit();
        QFAIL("the revoke and its commit went through");
    } catch (const platform::EngineError &e) {
        QVERIFY2(e.conflict(), qPrintable(e.message()));
    }
    transaction.rollback();
    QCOMPARE(allRows(m_db), committed);
}

// Remove by a login that may not revoke what SYSDBA granted: asked before anything is sent.
void TestConcurrent::othersRowsAreAskedAboutBeforeSending()
{
    {
        testing::Check sysdba(m_db);
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        testing::Check(m_db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOB"));
    }
    connectAs(QStringLiteral("BOSS"));
    place(QStringLiteral("BOB"), QStringLiteral("PLAIN"));
    const QStringList before = allRows(m_db);
    m_forms->ui.answers << QMessageBox::Yes << QMessageBox::No;
    KelvaronForm->RemoveItem->trigger();
    QCOMPARE(m_forms->ui.boxes.size(), 2);
    QVERIFY2(m_forms->ui.boxes[1].text.contains(QStringLiteral("BOB SELECT on PLAIN (granted by SYSDBA)")),
             qPrintable(m_forms->ui.boxes[1].text));
    QCOMPARE(m_forms->statements, QStringList());
    QCOMPARE(allRows(m_db), before);

    m_forms->ui.answers << QMessageBox::Yes << QMessageBox::Yes;
    KelvaronForm->RemoveItem->trigger();
    QCOMPARE(m_forms->statements, QStringList{"REVOKE SELECT ON PLAIN FROM BOB"});
    QCOMPARE(m_forms->ui.boxes.size(), 4); // no box afterwards
    QVERIFY(allRows(m_db).contains(QStringLiteral("BOB PLAIN S by SYSDBA")));
}

// A grant to a package on a table with a column-limited grant stops the attachment with an
// internal consistency check: the engine treats it as a lost connection.
void TestConcurrent::internalConsistencyCheckEndsTheAttachment()
{
    {
        testing::Check sysdba(m_db);
        sysdba.execute(QStringLiteral("CREATE PACKAGE PK AS BEGIN PROCEDURE P; END"));
        sysdba.execute(QStringLiteral("CREATE PACKAGE BODY PK AS BEGIN PROCEDURE P AS BEGIN END END"));
        sysdba.execute(QStringLiteral("GRANT UPDATE (ID) ON PLAIN TO BOB"));
    }
    platform::Connection connection;
    connection.attach(m_db, QStringLiteral("SYSDBA"), QString());
    try {
        connection.execute(QStringLiteral("GRANT SELECT ON PLAIN TO PACKAGE PK"));
        QFAIL("the grant went through");
    } catch (const platform::EngineError &e) {
        QVERIFY2(e.connectionLost(), qPrintable(e.message()));
    }
    QVERIFY(!connection.connected());
    connection.close();
    QVERIFY(!allRows(m_db).contains(QStringLiteral("PK PLAIN S by SYSDBA")));
}

// What BOSS gave on to a stored function goes with his rows and comes back to the function,
// named by its kind: a bare name would make a grant to a user.
void TestConcurrent::renameGivesBackToAFunction()
{
    {
        testing::Check sysdba(m_db);
        sysdba.execute(QStringLiteral("CREATE FUNCTION F_ONE RETURNS INTEGER AS BEGIN RETURN 1; END"));
        sysdba.execute(QStringLiteral("GRANT SELECT ON PLAIN TO BOSS WITH GRANT OPTION"));
        testing::Check(m_db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT SELECT ON PLAIN TO FUNCTION F_ONE"));
    }
    connectAs();
    place(QStringLiteral("BOSS"), QStringLiteral("PLAIN"));
    m_forms->ui.inputs << QStringLiteral("ZED");
    m_forms->ui.answers << QMessageBox::Yes;
    KelvaronForm->RenameItem->trigger();
    QCOMPARE(m_forms->ui.boxes.size(), 1);
    QVERIFY2(m_forms->ui.boxes[0].text.contains(QStringLiteral("function F_ONE SELECT on PLAIN")),
             qPrintable(m_forms->ui.boxes[0].text));
    QCOMPARE(m_forms->statements,
             QStringList({"GRANT SELECT ON PLAIN TO ZED WITH GRANT OPTION", "REVOKE ALL ON PLAIN FROM BOSS",
                          "GRANT SELECT ON PLAIN TO FUNCTION F_ONE"}));
    QCOMPARE(testing::Check(m_db).rows(
                 QStringLiteral("SELECT RDB$USER_TYPE, RDB$GRANTOR FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'F_ONE' "
                                "AND RDB$RELATION_NAME = 'PLAIN'")),
             QStringList{"15|SYSDBA"});
}

QTEST_MAIN(TestConcurrent)
#include "test_concurrent.moc"
