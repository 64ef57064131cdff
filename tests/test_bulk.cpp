// Bulk commands through the real window: copies to existing users and relations, new users,
// rename and remove. The copy dialog and the input boxes are answered by the test; every
// command is checked against what the server holds afterwards.

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "support/Support.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using testing::current;
using testing::flags;
using testing::moveTo;

// Drives the bulk commands of the main window end to end and compares the SQL they send with the
// privileges stored afterwards. A test connects, moves the master and detail lists to a user and a
// relation, queues the answers for the coming dialogs, then triggers a menu action. The answers
// must be queued first because the action runs to its end inside trigger(). Results are read from
// the recorded statements and message boxes, from the list positions, and from the server through
// testing::Check. The window in w is shared by init, the test and cleanup, and is new for each
// run.
class TestBulk : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function, and once per data row where
    // a function has a _data partner. Grants made by one row are therefore not carried into the
    // next.
    void init();
    void cleanup();

    void copyDialog();
    void userCopyToThreeUsers();
    void userCopyUsesFlagsSavedAtTheStart();
    void tableCopyOfAProcedure();
    void tableCopyOfATable();
    void cancelledCopySendsNothing();
    void allCopy();
    void allCopyInByRelationModeDoesNothing();
    // A slot ending in _data fills the table for the slot with the same name without that ending.
    // Qt Test pairs them by name, so both must be renamed together.
    void addNewUser_data();
    void addNewUser();
    void typedNamesAreChecked_data();
    void typedNamesAreChecked();
    void copyNewUser();
    void copyNewUserWithNothingToCopy();
    void copyNewAll_data();
    void copyNewAll();
    void renameByUser();
    void renameByRelationWhenOldUserHoldsOnlyEarlyRelations();
    void renameToTheSameUserIsRefused();
    void refusedStatementChangesNothing();
    void removeUser();
    void removeAnsweredNo();
    void databaseErrorLeavesTheWindowUsable();
    void commandsCarryEveryObjectKind_data();
    void commandsCarryEveryObjectKind();

private:
    // Maps each grantee to its privileges as the server holds them. Tests compare a snapshot from
    // before a command with one from after it, which also shows changes to users the command
    // should have left alone.
    QMap<QString, QStringList> everyonesPrivileges();

    // Owns the window under test together with its database, recorded statements and queued
    // answers. It is empty between cleanup and the next init.
    std::unique_ptr<testing::Window> w;
};

// Adds to the common fixture what these tests need. AARDVARK sorts ahead of the other relations,
// EARLY holds rights on AARDVARK and ADD_ONE alone, UNUSED_ONE is a procedure without any grant
// here, and MANAGER gives the name checks a role to refuse. Several tests expect exact candidate
// lists and statement lists, so another user, relation or grant here changes their results.
void TestBulk::init()
{
    QStringList statements = testing::fixture();
    statements << QStringLiteral("CREATE PROCEDURE UNUSED_ONE AS BEGIN END")
               << QStringLiteral("CREATE TABLE AARDVARK (ID INTEGER)")
               << QStringLiteral("GRANT SELECT, UPDATE ON AARDVARK TO EARLY")
               << QStringLiteral("GRANT EXECUTE ON PROCEDURE ADD_ONE TO EARLY")
               << QStringLiteral("GRANT SELECT ON AARDVARK TO PUBLIC") << QStringLiteral("CREATE ROLE MANAGER");
    w = std::make_unique<testing::Window>(statements, QStringLiteral("bulk.fdb"));
}

// Destroys the window here rather than at the next init, so that the old one is gone before its
// successor is built. Qt Test also calls this after a failed test.
void TestBulk::cleanup()
{
    w.reset();
}

QMap<QString, QStringList> TestBulk::everyonesPrivileges()
{
    // Uses a Check of its own instead of the form's lists, so the snapshot shows what the server
    // stores and not what the window displays.
    testing::Check check(w->db);
    QMap<QString, QStringList> all;
    // Grantees come from the privilege table itself. A user without any row there has no key in
    // the map, so losing the last privilege can show as a missing key rather than an empty list.
    for (const QString &user :
         check.rows(QStringLiteral("SELECT DISTINCT RDB$USER FROM RDB$USER_PRIVILEGES WHERE RDB$USER_TYPE IN (8, 13)")))
        all[user] = check.privileges(user);
    return all;
}

// Tests the dialog by itself, without a connection, because the other tests have it answered for
// them. The OK button must follow the selection: off with nothing selected, on with one or more.
void TestBulk::copyDialog()
{
    // CopyForm is a global shared with the copy commands, so the items added here are cleared
    // again at the end.
    TCopyForm *form = CopyForm;
    QCOMPARE(form->windowTitle(), QStringLiteral("Copy Privileges"));
    QCOMPARE(form->size(), QSize(193, 281));
    QCOMPARE(form->CopyList->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The names are added out of alphabetical order so that a list that sorts itself would be
    // noticed: sorted, item 0 would be A.
    form->CopyList->addItems({"B", "A", "C"});
    QCOMPARE(form->CopyList->item(0)->text(), QStringLiteral("B")); // kept in the order added
    form->show();
    QVERIFY(!form->OKButton->isEnabled());
    // Select-all is sent as a key press, as a user would do it, so the list takes the focus first.
    form->CopyList->setFocus();
    QTest::keyClick(form->CopyList, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form->CopyList->selectedItems().size(), 3);
    QVERIFY(form->OKButton->isEnabled());
    form->CopyList->clearSelection();
    QVERIFY(!form->OKButton->isEnabled());
    // An item view receives mouse events through its viewport, and visualItemRect gives viewport
    // coordinates. The click therefore goes to the viewport and not to the list widget. It also
    // sets the anchor from which the Shift click below extends.
    QTest::mouseClick(form->CopyList->viewport(), Qt::LeftButton, {},
                      form->CopyList->visualItemRect(form->CopyList->item(0)).center());
    QVERIFY(form->OKButton->isEnabled());
    // Shift extends from item 0 to item 2, which gives three selected items. The Ctrl click after
    // it toggles item 1 off and leaves two.
    QTest::mouseClick(form->CopyList->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      form->CopyList->visualItemRect(form->CopyList->item(2)).center());
    QCOMPARE(form->CopyList->selectedItems().size(), 3);
    QTest::mouseClick(form->CopyList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      form->CopyList->visualItemRect(form->CopyList->item(1)).center());
    QCOMPARE(form->CopyList->selectedItems().size(), 2);
    form->hide();
    // The button was enabled when the dialog was hidden, with two items selected, so this shows
    // that the state from the last use does not survive.
    form->show(); // disabled at every showing
    QVERIFY(!form->OKButton->isEnabled());
    form->hide();
    form->CopyList->clear();
}

// Copies one user's rights on one relation to several users. ALICE holds SELECT on CUSTOMER while
// FRED holds SELECT and DELETE, so one run covers a revoke, a grant and a right that is already
// there.
void TestBulk::userCopyToThreeUsers()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("ALICE"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    // FRED and fred are different users. The second exists only as a quoted, case-sensitive name,
    // so its statement must carry the quotes; without them the server would fold the name to FRED.
    w->answerCopy({"FRED", "PUBLIC", "fred"});
    KelvaronForm->UserCopyItem->trigger();
    QCOMPARE(w->copyLabel, QStringLiteral("Copy the privileges of ALICE for CUSTOMER to users:"));
    // The source ALICE is left out, since copying to herself would change nothing. EARLY is
    // offered although it holds nothing on CUSTOMER. Upper-case names sort before lower-case ones,
    // which puts fred last.
    QCOMPARE(w->copyCandidates, QStringList({"EARLY", "FRED", "PUBLIC", "SYSDBA", "fred"}));
    QVERIFY(!w->copyOkEnabledAtShow);
    // Only what differs is sent: FRED already holds SELECT and loses DELETE; the others gain SELECT.
    QCOMPARE(w->statements(), QStringList({"REVOKE DELETE ON CUSTOMER FROM FRED", "GRANT SELECT ON CUSTOMER TO PUBLIC",
                                           "GRANT SELECT ON CUSTOMER TO \"fred\""}));
    QVERIFY(w->ui().boxes.isEmpty());
    testing::Check check(w->db);
    // Checks both directions of the copy: each target has the right ALICE has, and none has the
    // DELETE she lacks.
    for (const char *user : {"FRED", "PUBLIC", "fred"}) {
        QVERIFY(check.holds(QLatin1String(user), QStringLiteral("CUSTOMER"), QLatin1Char('S')));
        QVERIFY(!check.holds(QLatin1String(user), QStringLiteral("CUSTOMER"), QLatin1Char('D')));
    }
    // FRED's rights on GET_ONE and V_ORDERS are still there, so the copy stayed within CUSTOMER.
    // Entries read as relation, colon and one letter per privilege.
    QCOMPARE(check.privileges(QStringLiteral("FRED")), QStringList({"CUSTOMER:S", "GET_ONE:X", "V_ORDERS:S"}));
    // Both lists where they were, controls enabled, flags shown for them.
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("CUSTOMER"));
    QVERIFY(!KelvaronForm->MasterQuery->controlsDisabled());
    QVERIFY(!KelvaronForm->DetailQuery->controlsDisabled());
    QVERIFY(!KelvaronForm->suppressEvents());
    // flag(n) reads one privilege cell of the display. In these tests 1 is SELECT, 2 UPDATE, 4
    // DELETE and 5 EXECUTE.
    QCOMPARE(testing::flag(1), QStringLiteral("S"));
}

// In By Relation mode the candidate scan walks the detail list with the flags switched off;
// the statements still use the flags saved when the command started.
void TestBulk::userCopyUsesFlagsSavedAtTheStart()
{
    w->connectAs();
    // By Relation mode swaps the two lists: the master now holds relations and the detail users.
    // The moves below are therefore the other way round from the test above.
    KelvaronForm->ByTableRadio->click();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("ORDERS"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("ALICE"));
    w->answerCopy({"EARLY"});
    KelvaronForm->UserCopyItem->trigger();
    QCOMPARE(w->copyLabel, QStringLiteral("Copy the privileges of ALICE for ORDERS to users:"));
    // EARLY holds nothing on ORDERS and ALICE holds all four rights, so each becomes a grant, in
    // the order SELECT, UPDATE, INSERT, DELETE. Flags read after the candidate scan would give a
    // shorter list.
    QCOMPARE(w->statements(), QStringList({"GRANT SELECT ON ORDERS TO EARLY", "GRANT UPDATE ON ORDERS TO EARLY",
                                           "GRANT INSERT ON ORDERS TO EARLY", "GRANT DELETE ON ORDERS TO EARLY"}));
    // The scan moved the detail list, so the command has to bring it back to ALICE and show her
    // flags again.
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("ALICE"));
    QCOMPARE(testing::flag(2), QStringLiteral("U"));
}

// Copies one user's right on a procedure to other procedures. Procedures carry EXECUTE alone and
// need the ON PROCEDURE form, so the command must know the kind of the current relation before it
// builds candidates or statements.
void TestBulk::tableCopyOfAProcedure()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("GET_ONE"));
    QVERIFY(KelvaronForm->isProcedure());
    w->answerCopy({"ADD_ONE", "UNUSED_ONE"});
    KelvaronForm->TableCopyItem->trigger();
    QCOMPARE(w->copyLabel, QStringLiteral("Copy the privileges of FRED for GET_ONE to relations:"));
    // Every stored procedure, also one nobody holds a right on, except the source.
    QCOMPARE(w->copyCandidates, QStringList({"ADD_ONE", "UNUSED_ONE"}));
    QCOMPARE(w->statements(), QStringList({"GRANT EXECUTE ON PROCEDURE ADD_ONE TO FRED",
                                           "GRANT EXECUTE ON PROCEDURE UNUSED_ONE TO FRED"}));
    QCOMPARE(testing::Check(w->db).privileges(QStringLiteral("FRED")),
             QStringList({"ADD_ONE:X", "CUSTOMER:SD", "GET_ONE:X", "UNUSED_ONE:X", "V_ORDERS:S"}));
    // The kind flag must match the restored row; left over from another row, it would give the
    // next command the wrong statement form.
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("GET_ONE"));
    QVERIFY(KelvaronForm->isProcedure());
}

// The counterpart for tables and views. FRED holds SELECT and DELETE on CUSTOMER: PARTS, where he
// has nothing, needs two grants, while V_ORDERS already has SELECT and needs DELETE alone.
void TestBulk::tableCopyOfATable()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    w->answerCopy({"PARTS", "V_ORDERS"});
    KelvaronForm->TableCopyItem->trigger();
    // The source and the procedures must be missing from the list, as table rights cannot be
    // granted on a procedure. Views are offered along with tables.
    QVERIFY(!w->copyCandidates.contains(QStringLiteral("CUSTOMER")));
    QVERIFY(!w->copyCandidates.contains(QStringLiteral("GET_ONE")));
    QVERIFY(!w->copyCandidates.contains(QStringLiteral("ADD_ONE")));
    QVERIFY(w->copyCandidates.contains(QStringLiteral("V_ORDERS")));
    QVERIFY(w->copyCandidates.contains(QStringLiteral("AARDVARK")));
    QCOMPARE(w->statements(), QStringList({"GRANT SELECT ON PARTS TO FRED", "GRANT DELETE ON PARTS TO FRED",
                                           "GRANT DELETE ON V_ORDERS TO FRED"}));
    QCOMPARE(testing::Check(w->db).privileges(QStringLiteral("FRED")),
             QStringList({"CUSTOMER:SD", "GET_ONE:X", "PARTS:SD", "V_ORDERS:SD"}));
    QVERIFY(!KelvaronForm->isProcedure());
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("CUSTOMER"));
}

// Runs the three copy commands one after the other on the same window, so each must also leave it
// fit for the next.
void TestBulk::cancelledCopySendsNothing()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    for (QAction *item : {KelvaronForm->UserCopyItem, KelvaronForm->TableCopyItem, KelvaronForm->AllCopyItem}) {
        // The second argument closes the dialog with Cancel. The names mix a user and a relation
        // because the same answer serves commands that list users and one that lists relations.
        w->answerCopy({"ALICE", "PARTS"}, false);
        item->trigger();
        // Filled candidates prove that the dialog was reached; otherwise an action that did
        // nothing at all would pass the remaining checks.
        QVERIFY(!w->copyCandidates.isEmpty());
        // The record is not cleared inside the loop, so it must still be empty after the third
        // command.
        QVERIFY(w->statements().isEmpty());
        QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));
        QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("CUSTOMER"));
        QVERIFY(!KelvaronForm->MasterQuery->controlsDisabled());
        QVERIFY(!KelvaronForm->DetailQuery->controlsDisabled());
        QCOMPARE(testing::flag(4), QStringLiteral("D"));
    }
}

// Copies everything FRED holds to an existing user. Unlike the copy to a new name, this also
// revokes: fred holds SELECT on PARTS, FRED does not, and so that right goes.
void TestBulk::allCopy()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("PARTS"));
    // Taken before the command for the comparison of all the other users further down.
    const QMap<QString, QStringList> before = everyonesPrivileges();
    w->answerCopy({"fred"});
    KelvaronForm->AllCopyItem->trigger();
    QCOMPARE(w->copyLabel, QStringLiteral("Copy ALL the privileges of FRED to users:"));
    QVERIFY(w->ui().boxes.isEmpty());
    // A mirror: the target ends with exactly the source's privileges.
    testing::Check check(w->db);
    QCOMPARE(check.privileges(QStringLiteral("fred")), check.privileges(QStringLiteral("FRED")));
    // Relation by relation, only what differs; relations neither holds cost nothing.
    QCOMPARE(w->statements(),
             QStringList({"GRANT SELECT ON CUSTOMER TO \"fred\"", "GRANT DELETE ON CUSTOMER TO \"fred\"",
                          "GRANT EXECUTE ON PROCEDURE GET_ONE TO \"fred\"", "REVOKE SELECT ON PARTS FROM \"fred\"",
                          "GRANT SELECT ON V_ORDERS TO \"fred\""}));
    // The target is removed from both snapshots because it is meant to change. What remains, the
    // source included, must be equal.
    QMap<QString, QStringList> after = everyonesPrivileges();
    after.remove(QStringLiteral("fred"));
    QMap<QString, QStringList> unchanged = before;
    unchanged.remove(QStringLiteral("fred"));
    QCOMPARE(after, unchanged);
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("PARTS"));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));
    QVERIFY(!KelvaronForm->isProcedure());
}

// The answer is queued although no dialog is expected. The list of shown modals then proves that
// the command stopped before opening one, and not merely that it was cancelled.
void TestBulk::allCopyInByRelationModeDoesNothing()
{
    w->connectAs();
    KelvaronForm->ByTableRadio->click();
    w->answerCopy({"FRED"});
    KelvaronForm->AllCopyItem->trigger();
    QVERIFY(w->ui().modalsShown.filter(QStringLiteral("CopyForm")).isEmpty());
    QVERIFY(w->statements().isEmpty());
}

void TestBulk::addNewUser_data()
{
    // The columns are the current relation, the name as typed, the one statement expected and the
    // user the list should stand on afterwards.
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("landsOn");
    // FRED and fred both exist. The typed name is unquoted and so means FRED, and the list must
    // land on FRED and not on the spelling that matches the input exactly.
    QTest::newRow("table, existing namesake") << "CUSTOMER"
                                              << "fred"
                                              << "GRANT SELECT ON CUSTOMER TO FRED"
                                              << "FRED";
    // On a procedure the new user receives EXECUTE, where a table gives SELECT.
    QTest::newRow("procedure") << "GET_ONE"
                               << "newbie"
                               << "GRANT EXECUTE ON PROCEDURE GET_ONE TO NEWBIE"
                               << "NEWBIE";
}

// Runs the same addition in both modes on one window. On the second pass the user already holds
// the right, yet the same single statement is expected, so this command does not skip what is
// already granted.
void TestBulk::addNewUser()
{
    QFETCH(QString, relation);
    QFETCH(QString, typed);
    QFETCH(QString, statement);
    QFETCH(QString, landsOn);
    w->connectAs();
    for (bool byRelation : {false, true}) {
        if (byRelation) {
            KelvaronForm->ByTableRadio->click();
            moveTo(KelvaronForm->MasterQuery, relation);
        } else {
            moveTo(KelvaronForm->DetailQuery, relation);
        }
        // Drops what the first pass sent, so that the check below sees one statement per pass.
        w->statements().clear();
        w->ui().inputs << typed;
        KelvaronForm->AddNewItem->trigger();
        QCOMPARE(w->ui().inputBoxes.last(), qMakePair(QStringLiteral("Add New User"), QStringLiteral("User Name")));
        QCOMPARE(w->statements(), QStringList{statement});
        // userSet() and relationSet() pick the master or the detail list according to the mode,
        // which lets the same checks serve both passes.
        QCOMPARE(current(KelvaronForm->userSet()), landsOn);
        QCOMPARE(current(KelvaronForm->relationSet()), relation);
        QVERIFY(!KelvaronForm->userSet()->controlsDisabled());
        QVERIFY(!KelvaronForm->suppressEvents());
        // GET_ONE is the one procedure in the table of cases. Its right shows in cell 5 and is
        // stored as X; for CUSTOMER it is cell 1 and S.
        const int flag = relation == QLatin1String("GET_ONE") ? 5 : 1;
        QVERIFY(!testing::flag(flag).isEmpty());
        QVERIFY(testing::Check(w->db).holds(landsOn, relation, flag == 5 ? QLatin1Char('X') : QLatin1Char('S')));
    }
    // Cancel and an empty name end the command with nothing done.
    w->statements().clear();
    w->ui().inputs << std::nullopt << QString();
    // Each trigger takes one queued input: the first is the cancelled box, the second the empty
    // name.
    KelvaronForm->AddNewItem->trigger();
    KelvaronForm->AddNewItem->trigger();
    QVERIFY(w->statements().isEmpty());
    QVERIFY(w->ui().boxes.isEmpty());
}

// A typed name that could change what the statement does is refused before anything is sent.
void TestBulk::typedNamesAreChecked_data()
{
    // Each row is a name that must be refused, with text that must appear in the message. For
    // malformed names this is the input itself, so the user can see what was rejected.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // part of the message
    QTest::newRow("blank") << "NEW USER"
                           << "NEW USER";
    QTest::newRow("injection") << "X; DROP TABLE CUSTOMER"
                               << "X; DROP TABLE CUSTOMER";
    QTest::newRow("quote") << "X\" OR \"Y"
                           << "X\" OR \"Y";
    QTest::newRow("comment") << "X--"
                             << "X--";
    // Valid in form but an SQL keyword. It is typed in lower case, so the comparison with the
    // reserved words has to ignore case.
    QTest::newRow("reserved") << "select"
                              << "select";
    // 32 characters are refused, so the accepted length ends at 31 or below.
    QTest::newRow("too long") << QString(32, QLatin1Char('N')) << QString(32, QLatin1Char('N'));
    // PUBLIC is a well-formed name, but a grant to it reaches all users. Renaming or copying to it
    // would hand one user's rights to everyone, so it has a message of its own and is refused in
    // either spelling.
    QTest::newRow("PUBLIC") << "PUBLIC"
                            << "PUBLIC means every user and cannot be a new user name.";
    QTest::newRow("public") << "public"
                            << "PUBLIC means every user and cannot be a new user name.";
    // MANAGER is created in init. The name is typed in mixed case and reported in upper case, so
    // it is folded before being compared with the roles.
    QTest::newRow("a role") << "Manager"
                            << "\"MANAGER\" is a role, not a user.";
}

// Gives the same name to the four commands that ask for one, so that none of them can miss the
// check.
void TestBulk::typedNamesAreChecked()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    const QMap<QString, QStringList> before = everyonesPrivileges();
    int expectedBoxes = 0;
    for (QAction *item : {KelvaronForm->AddNewItem, KelvaronForm->CopyNewItem, KelvaronForm->CopyNewAllItem,
                          KelvaronForm->RenameItem}) {
        w->ui().inputs << typed;
        item->trigger();
        ++expectedBoxes;
        // Exactly one more box per command: a missing one means the name was accepted, a second
        // one that the command went on after refusing.
        QCOMPARE(w->ui().boxes.size(), expectedBoxes);
        QCOMPARE(w->ui().boxes.last().caption, QStringLiteral("Kelvaron"));
        QVERIFY2(w->ui().boxes.last().text.contains(shown), qPrintable(w->ui().boxes.last().text));
    }
    QVERIFY(w->statements().isEmpty());
    QCOMPARE(everyonesPrivileges(), before);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));
}

// Copies the rights on one relation to a typed name, first one that already has privileges, then
// one that is new.
void TestBulk::copyNewUser()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    w->ui().inputs << QStringLiteral("ALICE");
    KelvaronForm->CopyNewItem->trigger();
    QCOMPARE(w->ui().inputBoxes.last(),
             qMakePair(QStringLiteral("Copy These Privileges To New User"), QStringLiteral("New User Name")));
    // Copying to a name that holds privileges adds what it lacks; nothing is revoked.
    QCOMPARE(w->statements(), QStringList{"GRANT DELETE ON CUSTOMER TO ALICE"});
    // ALICE's SELECT on CUSTOMER was there before and DELETE is added. Her rights on ADD_ONE and
    // ORDERS stay as they were.
    QCOMPARE(testing::Check(w->db).privileges(QStringLiteral("ALICE")),
             QStringList({"ADD_ONE:X", "CUSTOMER:SD", "ORDERS:SUID"}));
    // The row before the first name not less than ALICE: ALICE is the first, so it stays.
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("CUSTOMER"));
    QCOMPARE(testing::flag(4), QStringLiteral("D"));

    // Sent as typed; positioned before the first name not less than it: none is, so the row
    // before the last.
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    w->statements().clear();
    w->ui().inputs << QStringLiteral("zed");
    KelvaronForm->CopyNewItem->trigger();
    // Unquoted, the name is folded by the server, so the rights are stored under ZED; the check
    // below therefore asks for ZED and not zed.
    QCOMPARE(w->statements(), QStringList({"GRANT SELECT ON CUSTOMER TO zed", "GRANT DELETE ON CUSTOMER TO zed"}));
    // Row numbers start at 0, so the last row is recordCount() - 1 and the row before it
    // recordCount() - 2. The typed zed sorts after fred, the last name in the list.
    QCOMPARE(KelvaronForm->MasterQuery->recNo(), KelvaronForm->MasterQuery->recordCount() - 2);
    QVERIFY(testing::Check(w->db).holds(QStringLiteral("ZED"), QStringLiteral("CUSTOMER"), QLatin1Char('D')));
    QVERIFY(!KelvaronForm->suppressEvents());
}

// FRED holds nothing on PARTS, so there is nothing to grant and GHOST never comes into being on
// the server.
void TestBulk::copyNewUserWithNothingToCopy()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("PARTS"));
    // generation() changes when the list is opened again, so an equal value afterwards proves that
    // no re-read took place.
    const quint64 opened = KelvaronForm->MasterQuery->generation();
    w->ui().inputs << QStringLiteral("GHOST");
    KelvaronForm->CopyNewItem->trigger();
    QVERIFY(w->statements().isEmpty());
    // Still repositioned, without reading the whole list again.
    QCOMPARE(KelvaronForm->MasterQuery->generation(), opened);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED")); // just before PUBLIC
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("PARTS"));
}

void TestBulk::copyNewAll_data()
{
    QTest::addColumn<bool>("byRelation");
    QTest::newRow("by user") << false;
    QTest::newRow("by relation") << true;
}

// Copies all of FRED's rights to a new name in both modes. The expected statements are the same,
// since the command covers the whole relation list wherever the current row stands.
void TestBulk::copyNewAll()
{
    QFETCH(bool, byRelation);
    w->connectAs();
    if (byRelation) {
        KelvaronForm->ByTableRadio->click();
        moveTo(KelvaronForm->MasterQuery, QStringLiteral("PARTS"));
        moveTo(KelvaronForm->DetailQuery, QStringLiteral("FRED"));
    } else {
        moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
        moveTo(KelvaronForm->DetailQuery, QStringLiteral("PARTS"));
    }
    w->ui().inputs << QStringLiteral("NEWBIE");
    KelvaronForm->CopyNewAllItem->trigger();
    QCOMPARE(w->ui().inputBoxes.last(),
             qMakePair(QStringLiteral("Copy ALL Privileges To New User"), QStringLiteral("New User Name")));
    QVERIFY(w->ui().boxes.isEmpty());
    // In relation order, with the form chosen by kind: GET_ONE needs ON PROCEDURE between two
    // plain statements. PARTS gives none, as FRED holds nothing there.
    QCOMPARE(w->statements(),
             QStringList({"GRANT SELECT ON CUSTOMER TO NEWBIE", "GRANT DELETE ON CUSTOMER TO NEWBIE",
                          "GRANT EXECUTE ON PROCEDURE GET_ONE TO NEWBIE", "GRANT SELECT ON V_ORDERS TO NEWBIE"}));
    testing::Check check(w->db);
    QCOMPARE(check.privileges(QStringLiteral("NEWBIE")), check.privileges(QStringLiteral("FRED")));
    QCOMPARE(current(KelvaronForm->relationSet()), QStringLiteral("PARTS"));
    QCOMPARE(current(KelvaronForm->userSet()), QStringLiteral("FRED")); // the row just before NEWBIE
    QVERIFY(!KelvaronForm->relationSet()->controlsDisabled());
}

// Renaming has no SQL statement of its own; the rights are granted to the new name and then
// revoked from the old one.
void TestBulk::renameByUser()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("PARTS"));
    w->ui().inputs << QStringLiteral("BARNEY");
    KelvaronForm->RenameItem->trigger();
    QCOMPARE(w->ui().inputBoxes.last(), qMakePair(QStringLiteral("Rename User"), QStringLiteral("New Name For FRED")));
    // The steps go relation by relation, with the grants before the revoke. Tables and views are
    // cleared with one REVOKE ALL, while a procedure needs REVOKE EXECUTE.
    QCOMPARE(w->statements(),
             QStringList({"GRANT SELECT ON CUSTOMER TO BARNEY", "GRANT DELETE ON CUSTOMER TO BARNEY",
                          "REVOKE ALL ON CUSTOMER FROM FRED", "GRANT EXECUTE ON PROCEDURE GET_ONE TO BARNEY",
                          "REVOKE EXECUTE ON PROCEDURE GET_ONE FROM FRED", "GRANT SELECT ON V_ORDERS TO BARNEY",
                          "REVOKE ALL ON V_ORDERS FROM FRED"}));
    testing::Check check(w->db);
    QCOMPARE(check.privileges(QStringLiteral("BARNEY")), QStringList({"CUSTOMER:SD", "GET_ONE:X", "V_ORDERS:S"}));
    QVERIFY(check.privileges(QStringLiteral("FRED")).isEmpty());
    // The user list stands just before the first name not less than BARNEY: ALICE.
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("PARTS"));
}

// EARLY's rights are on AARDVARK and ADD_ONE, which both sort before the current relation
// CUSTOMER. A command that started from the current row instead of the first would miss them and
// rename nothing.
void TestBulk::renameByRelationWhenOldUserHoldsOnlyEarlyRelations()
{
    w->connectAs();
    KelvaronForm->ByTableRadio->click();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("CUSTOMER"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("EARLY"));
    QMap<QString, QStringList> before = everyonesPrivileges();
    w->ui().inputs << QStringLiteral("LATE");
    KelvaronForm->RenameItem->trigger();
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
    QCOMPARE(w->statements(),
             QStringList({"GRANT SELECT ON AARDVARK TO LATE", "GRANT UPDATE ON AARDVARK TO LATE",
                          "REVOKE ALL ON AARDVARK FROM EARLY", "GRANT EXECUTE ON PROCEDURE ADD_ONE TO LATE",
                          "REVOKE EXECUTE ON PROCEDURE ADD_ONE FROM EARLY"}));
    QMap<QString, QStringList> after = everyonesPrivileges();
    // Compares with what EARLY held before, so the new name must have the same rights, no more and
    // no fewer.
    QCOMPARE(after.value(QStringLiteral("LATE")), before.value(QStringLiteral("EARLY")));
    // Allows both shapes of an empty result: no key at all, or a key with an empty list.
    QVERIFY(!after.contains(QStringLiteral("EARLY")) || after.value(QStringLiteral("EARLY")).isEmpty());
    // No other user gained or lost anything.
    for (const QString &user : {QStringLiteral("EARLY"), QStringLiteral("LATE")}) {
        before.remove(user);
        after.remove(user);
    }
    QCOMPARE(after, before);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("CUSTOMER"));
    QVERIFY(!KelvaronForm->MasterQuery->controlsDisabled());
}

// The typed fred folds to FRED, the user being renamed. Carrying on would grant his rights to
// himself and then revoke them, leaving him with nothing, so the command must stop with a message.
void TestBulk::renameToTheSameUserIsRefused()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    w->ui().inputs << QStringLiteral("fred");
    KelvaronForm->RenameItem->trigger();
    QVERIFY(w->statements().isEmpty());
    QCOMPARE(w->ui().boxes.size(), 1);
    QVERIFY(w->ui().boxes[0].text.contains(QStringLiteral("FRED")));
    // Three entries, one each for CUSTOMER, GET_ONE and V_ORDERS: he still has all he had.
    QCOMPARE(testing::Check(w->db).privileges(QStringLiteral("FRED")).size(), 3);
    // Cancel and an empty name do nothing either.
    w->ui().inputs << std::nullopt << QString();
    KelvaronForm->RenameItem->trigger();
    KelvaronForm->RenameItem->trigger();
    QVERIFY(w->statements().isEmpty());
}

// Logged in as a user who may grant on CUSTOMER but not on PARTS: the old user keeps PARTS.
// A statement the server refuses half-way through a command rolls back all of it.
void TestBulk::refusedStatementChangesNothing()
{
    {
        // WORKER's two rights need different grantors, as a login may revoke what it granted
        // itself. SYSDBA gives BOSS the grant option on CUSTOMER, and BOSS passes SELECT on to
        // WORKER; the right on PARTS comes from SYSDBA directly. The block ends both Checks before
        // the window connects.
        testing::Check sysdba(w->db);
        sysdba.execute(QStringLiteral("GRANT SELECT ON CUSTOMER TO BOSS WITH GRANT OPTION"));
        sysdba.execute(QStringLiteral("GRANT SELECT ON PARTS TO WORKER"));
        testing::Check boss(w->db, QStringLiteral("BOSS"));
        boss.execute(QStringLiteral("GRANT SELECT ON CUSTOMER TO WORKER"));
    }
    // Taken after the setup grants, so that it is the state to which the failed rename must
    // return.
    const QMap<QString, QStringList> before = everyonesPrivileges();
    w->connectAs(QStringLiteral("BOSS"));
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("WORKER"));
    w->ui().inputs << QStringLiteral("HELPER");
    // First the question about WORKER's SELECT on PARTS, which SYSDBA granted: it stays.
    w->ui().answers << QMessageBox::Yes;
    KelvaronForm->RenameItem->trigger();
    // The first two statements succeed and the third is refused, because BOSS has no grant option
    // on PARTS. Statements are recorded even if they fail or are rolled back later.
    QCOMPARE(w->statements(), QStringList({"GRANT SELECT ON CUSTOMER TO HELPER", "REVOKE ALL ON CUSTOMER FROM WORKER",
                                           "GRANT SELECT ON PARTS TO HELPER"}));
    QCOMPARE(w->ui().boxes.size(), 2);
    QCOMPARE(w->ui().boxes[0].icon, QMessageBox::Question);
    QCOMPARE(w->ui().boxes[1].caption, QStringLiteral("Kelvaron"));
    // The statement stands on a line of its own, so that it can be copied as it is.
    QVERIFY2(w->ui().boxes[1].text.startsWith(QStringLiteral("Statement: GRANT SELECT ON PARTS TO HELPER\n\n")),
             qPrintable(w->ui().boxes[1].text));
    // WORKER has his SELECT on CUSTOMER again and HELPER has no rights, although both statements
    // on CUSTOMER had gone through before the failure.
    QCOMPARE(everyonesPrivileges(), before);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("WORKER"));
}

// Takes all rights from FRED after a confirmation and checks where the lists stand once his row is
// gone.
void TestBulk::removeUser()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("ORDERS"));
    w->ui().answers << QMessageBox::Yes;
    KelvaronForm->RemoveItem->trigger();
    QCOMPARE(w->ui().boxes.size(), 1);
    QCOMPARE(w->ui().boxes[0].text, QStringLiteral("Remove ALL privileges for this user?"));
    QCOMPARE(w->ui().boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // One revoke per relation FRED holds something on; nothing where he holds nothing.
    QCOMPARE(w->statements(),
             QStringList({"REVOKE ALL ON CUSTOMER FROM FRED", "REVOKE EXECUTE ON PROCEDURE GET_ONE FROM FRED",
                          "REVOKE ALL ON V_ORDERS FROM FRED"}));
    QVERIFY(testing::Check(w->db).privileges(QStringLiteral("FRED")).isEmpty());
    // FRED is gone from the master list, which stands on the name after him; the detail
    // stays on its row.
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("PUBLIC"));
    // Goes through the whole list, since the current row alone would not show that FRED was left
    // elsewhere.
    for (int r = 0; r < KelvaronForm->MasterQuery->recordCount(); ++r)
        QVERIFY(KelvaronForm->MasterQuery->valueAt(r, 0) != QLatin1String("FRED"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("ORDERS"));
    QVERIFY(!KelvaronForm->suppressEvents());
    // Compares the form's kind flag with the kind the window helper finds for the same relation,
    // as the detail list was walked and put back.
    QCOMPARE(KelvaronForm->isProcedure(), w->isProcedure(current(KelvaronForm->DetailQuery)));
}

void TestBulk::removeAnsweredNo()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("ORDERS"));
    // The generation and the displayed flags are noted before the question, so that even a
    // harmless re-read after No would be noticed.
    const quint64 opened = KelvaronForm->MasterQuery->generation();
    const QString shown = testing::flags();
    w->ui().answers << QMessageBox::No;
    KelvaronForm->RemoveItem->trigger();
    QVERIFY(w->statements().isEmpty());
    // No changes nothing, not even positions.
    QCOMPARE(KelvaronForm->MasterQuery->generation(), opened);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("ORDERS"));
    QCOMPARE(testing::flags(), shown);
}

// A failed statement ends a copy with nothing changed: the lists come back enabled, nothing
// stays suppressed, the display is re-read, and the server's message is shown with the
// statement. Rows another user granted are left to a login that may not revoke them.
void TestBulk::databaseErrorLeavesTheWindowUsable()
{
    w->connectAs(QStringLiteral("ALICE")); // may grant nothing, and did not grant FRED's DELETE
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("ALICE"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    // ALICE can read the lists but grant nothing, so the whole copy must leave this snapshot
    // unchanged.
    const QMap<QString, QStringList> before = everyonesPrivileges();
    w->answerCopy({"FRED", "PUBLIC", "fred"});
    // Asked first about FRED's DELETE, which SYSDBA granted and ALICE may not revoke.
    w->ui().answers << QMessageBox::Yes;
    KelvaronForm->UserCopyItem->trigger();
    // FRED already has SELECT, and his DELETE is left alone after the question, so nothing is sent
    // for him. The grant to PUBLIC is the first to reach the server and fails, and fred is never
    // tried.
    QCOMPARE(w->statements(), QStringList{"GRANT SELECT ON CUSTOMER TO PUBLIC"});
    const QStringList texts = w->ui().texts();
    QCOMPARE(texts.size(), 2);
    // The question names the user, the privilege, the relation and the grantor, so the reader can
    // tell which right will stay and who could revoke it.
    QVERIFY2(texts[0].contains(QStringLiteral("FRED DELETE on CUSTOMER (granted by SYSDBA)")), qPrintable(texts[0]));
    QVERIFY2(texts[1].contains(QStringLiteral("GRANT failed")), qPrintable(texts[1]));
    QVERIFY2(texts[1].startsWith(QStringLiteral("Statement: GRANT SELECT ON CUSTOMER TO PUBLIC\n\n")),
             qPrintable(texts[1]));
    QCOMPARE(w->ui().boxes[1].caption, QStringLiteral("Kelvaron"));
    QCOMPARE(everyonesPrivileges(), before);
    QVERIFY(!KelvaronForm->MasterQuery->controlsDisabled());
    QVERIFY(!KelvaronForm->DetailQuery->controlsDisabled());
    QVERIFY(!KelvaronForm->suppressEvents());
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("CUSTOMER"));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));
    QCOMPARE(testing::flag(1), QStringLiteral("S"));
    // The grid must have as many rows as its list, which shows that it was attached again after
    // the controls had been switched off.
    QCOMPARE(KelvaronForm->DetailGrid->model()->rowCount(), KelvaronForm->DetailQuery->recordCount());
}

// The commands on a whole user take, move and copy rights on functions, packages, sequences and
// exceptions with the rest, each in its kind's form.
void TestBulk::commandsCarryEveryObjectKind_data()
{
    // The columns are the command to run, the statements expected on the other object kinds, and
    // the rows stored for those kinds afterwards. In the rows the type code follows the name: 7
    // for the exception, 14 the sequence, 15 the function and 18 the package.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("statements"); // those on the other kinds, in order
    QTest::addColumn<QStringList>("after"); // "USER OBJECT TYPE CODE[ G]" on the other kinds
    // FRED is the one user given rights on these objects, so after the removal no row is left. The
    // order is that of the names: E_LATE, F_ONE, NUMBERS, TOOLS.
    QTest::newRow("remove") << "remove"
                            << QStringList{"REVOKE USAGE ON EXCEPTION E_LATE FROM FRED",
                                           "REVOKE EXECUTE ON FUNCTION F_ONE FROM FRED",
                                           "REVOKE USAGE ON SEQUENCE NUMBERS FROM FRED",
                                           "REVOKE EXECUTE ON PACKAGE TOOLS FROM FRED"}
                            << QStringList();
    // A rename carries the grant option along, so TOOLS is granted WITH GRANT OPTION. In the
    // stored rows a first G is the code for USAGE and a G after it the grant option: "ZED TOOLS 18
    // X G" is EXECUTE with the option.
    QTest::newRow("rename") << "rename"
                            << QStringList{"GRANT USAGE ON EXCEPTION E_LATE TO ZED",
                                           "REVOKE USAGE ON EXCEPTION E_LATE FROM FRED",
                                           "GRANT EXECUTE ON FUNCTION F_ONE TO ZED",
                                           "REVOKE EXECUTE ON FUNCTION F_ONE FROM FRED",
                                           "GRANT USAGE ON SEQUENCE NUMBERS TO ZED",
                                           "REVOKE USAGE ON SEQUENCE NUMBERS FROM FRED",
                                           "GRANT EXECUTE ON PACKAGE TOOLS TO ZED WITH GRANT OPTION",
                                           "REVOKE EXECUTE ON PACKAGE TOOLS FROM FRED"}
                            << QStringList{"ZED E_LATE 7 G", "ZED F_ONE 15 X", "ZED NUMBERS 14 G", "ZED TOOLS 18 X G"};
    // A copy passes on the right but not the grant option: ALICE ends with "TOOLS 18 X" while FRED
    // keeps "TOOLS 18 X G".
    QTest::newRow("copy ALL to a user") << "copyAll"
                                        << QStringList{"GRANT USAGE ON EXCEPTION E_LATE TO ALICE",
                                                       "GRANT EXECUTE ON FUNCTION F_ONE TO ALICE",
                                                       "GRANT USAGE ON SEQUENCE NUMBERS TO ALICE",
                                                       "GRANT EXECUTE ON PACKAGE TOOLS TO ALICE"}
                                        << QStringList{"ALICE E_LATE 7 G",  "ALICE F_ONE 15 X", "ALICE NUMBERS 14 G",
                                                       "ALICE TOOLS 18 X",  "FRED E_LATE 7 G",  "FRED F_ONE 15 X",
                                                       "FRED NUMBERS 14 G", "FRED TOOLS 18 X G"};
    // As with the copy to an existing user, NEWBIE receives the rights without the grant option
    // and FRED's own rows stay.
    QTest::newRow("copy ALL to a new user")
        << "copyNewAll"
        << QStringList{"GRANT USAGE ON EXCEPTION E_LATE TO NEWBIE", "GRANT EXECUTE ON FUNCTION F_ONE TO NEWBIE",
                       "GRANT USAGE ON SEQUENCE NUMBERS TO NEWBIE", "GRANT EXECUTE ON PACKAGE TOOLS TO NEWBIE"}
        << QStringList{"FRED E_LATE 7 G",   "FRED F_ONE 15 X",   "FRED NUMBERS 14 G",   "FRED TOOLS 18 X G",
                       "NEWBIE E_LATE 7 G", "NEWBIE F_ONE 15 X", "NEWBIE NUMBERS 14 G", "NEWBIE TOOLS 18 X"};
}

// Creates one object of each further kind, gives FRED a right on it and runs the command named by
// the data row.
void TestBulk::commandsCarryEveryObjectKind()
{
    QFETCH(QString, command);
    QFETCH(QStringList, statements);
    QFETCH(QStringList, after);
    {
        testing::Check sysdba(w->db);
        // The order matters: the package header comes before its body, and each object before the
        // grant that names it. These run before the window connects, so the first reading of the
        // lists already contains the objects.
        for (const char *statement :
             {"CREATE FUNCTION F_ONE RETURNS INTEGER AS BEGIN RETURN 1; END",
              "CREATE PACKAGE TOOLS AS BEGIN PROCEDURE P; END",
              "CREATE PACKAGE BODY TOOLS AS BEGIN PROCEDURE P AS BEGIN END END", "CREATE SEQUENCE NUMBERS",
              "CREATE EXCEPTION E_LATE 'late'", "GRANT EXECUTE ON FUNCTION F_ONE TO FRED",
              "GRANT EXECUTE ON PACKAGE TOOLS TO FRED WITH GRANT OPTION", "GRANT USAGE ON SEQUENCE NUMBERS TO FRED",
              "GRANT USAGE ON EXCEPTION E_LATE TO FRED"})
            KELVARON_CHECK(sysdba.execute(QLatin1String(statement)));
    }
    w->connectAs();
    // Noted for the last comparison: taking rights away must not make an object vanish from the
    // relation list.
    const QStringList relations = testing::Window::listed(KelvaronForm->DetailQuery);
    w->place(QStringLiteral("FRED"), QStringLiteral("CUSTOMER"));
    if (command == QLatin1String("remove")) {
        w->ui().answers << QMessageBox::Yes;
        KelvaronForm->RemoveItem->trigger();
    } else if (command == QLatin1String("rename")) {
        w->ui().inputs << QStringLiteral("ZED");
        KelvaronForm->RenameItem->trigger();
    } else if (command == QLatin1String("copyAll")) {
        w->answerCopy({"ALICE"});
        KelvaronForm->AllCopyItem->trigger();
    } else {
        w->ui().inputs << QStringLiteral("NEWBIE");
        KelvaronForm->CopyNewAllItem->trigger();
    }
    QStringList onOtherKinds;
    // FRED also holds rights on CUSTOMER, GET_ONE and V_ORDERS, whose statements other tests
    // cover. Keeping the other kinds alone makes the expected lists short and still checks their
    // order.
    for (const QString &sql : w->statements()) {
        if (sql.contains(QStringLiteral(" ON FUNCTION ")) || sql.contains(QStringLiteral(" ON PACKAGE "))
            || sql.contains(QStringLiteral(" ON SEQUENCE ")) || sql.contains(QStringLiteral(" ON EXCEPTION ")))
            onOtherKinds << sql;
    }
    QCOMPARE(onOtherKinds, statements);
    // Builds one string per stored row in the format of the expected column. SYSDBA's rows and
    // rows without a grantor are left out, and sorting by the built string gives the order in
    // which the data rows are written.
    QCOMPARE(testing::Check(w->db).rows(QStringLiteral(
                 "SELECT TRIM(RDB$USER) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || RDB$OBJECT_TYPE || ' ' "
                 "|| TRIM(RDB$PRIVILEGE) || IIF(RDB$GRANT_OPTION > 0, ' G', '') FROM RDB$USER_PRIVILEGES "
                 "WHERE RDB$OBJECT_TYPE IN (7, 14, 15, 18) AND RDB$USER <> 'SYSDBA' AND RDB$GRANTOR IS NOT NULL "
                 "ORDER BY 1")),
             after);
    // The owner's rows keep every object in the relation list.
    QCOMPARE(testing::Window::listed(KelvaronForm->DetailQuery), relations);
    // The removal asks its one question; the other commands should show no box. On failure the
    // texts are printed, since they hold the server's message.
    QVERIFY2(w->ui().boxes.size() <= 1, qPrintable(w->ui().texts().join('\n')));
}

// Supplies main() with a QApplication and runs the slots. The .moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBulk)
#include "test_bulk.moc"
