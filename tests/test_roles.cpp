// Roles and their members through the real window: the roles dialog's transaction for each
// change, a revoke that takes what the member gave on, a login that may change only some roles,
// a role dropped meanwhile, and the commands on whole users carrying memberships.

#include "forms/PrivEdit.h"
#include "forms/RolesForm.h"
#include "support/Support.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <memory>

using testing::current;

class TestRoles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dialogSendsTheDifferences_data();
    void dialogSendsTheDifferences();
    void keyboardOnly();
    void aLoginWithoutTheAdminOption();
    void aRoleDroppedMeanwhile();
    void itemIsForUsersOnly();
    void wholeUserCommandsCarryMemberships_data();
    void wholeUserCommandsCarryMemberships();
    void aRoleNamesItsMembers();
    void adminOptionOffKeepsWhatAnotherGrantHolds();
    void copyAllToARoleGivesNoMembership();
    void aUserBackFromNothingIsListed();
    void aMemberOfTheAdministratorRoleIsListed();
    void theAdministratorRoleIsShownNotChanged_data();
    void theAdministratorRoleIsShownNotChanged();
    void theDefaultTick_data();
    void theDefaultTick();
    void aDefaultAnotherGaveIsLeftAlone();

private:
    // Every membership: "MEMBER ROLE by GRANTOR[ A][ D]" (A: the admin option, D: a default one),
    // sorted.
    QStringList memberships() const;
    // The members of RDB$ADMIN, as memberships() gives them (not SYSDBA's row without a grantor,
    // which a database of Firebird 4 and later comes with).
    QStringList administrators() const;
    // Firebird 4 and later give the role every system privilege, and the tip says so.
    static QString administratorTip()
    {
        return QStringLiteral("RDB$ADMIN is the server's own administrator role: a member connected with it has every "
                              "right on the database, as SYSDBA. Its members are not changed here.")
               + (testing::engineMajor() >= 4
                      ? QStringLiteral("\nSystem privileges of RDB$ADMIN: every system privilege.")
                      : QString());
    }
    // Answers the roles dialog: the ticks given ("R1" member, "R1+" with the admin option, "-R1"
    // neither, "R1*" or "R1+*" also by default) are set, then OK (or Cancel). What it showed is
    // kept in shown, and whether it showed the "Default" column in defaultShown.
    void answerRoles(const QStringList &ticks, bool ok = true);
    QStringList shown;
    bool defaultShown = false;
    QStringList disabledTips;

    std::unique_ptr<testing::Window> w;
};

void TestRoles::init()
{
    QStringList statements = testing::fixture();
    statements << QStringLiteral("CREATE ROLE R1") << QStringLiteral("CREATE ROLE R2")
               << QStringLiteral("GRANT R1 TO ALICE") << QStringLiteral("GRANT R2 TO BOSS WITH ADMIN OPTION")
               << QStringLiteral("GRANT SELECT ON PARTS TO R2")
               // Members of the server's own role, which holds no rows of its own.
               << QStringLiteral("GRANT RDB$ADMIN TO INTERN")
               << QStringLiteral("GRANT RDB$ADMIN TO CHIEF WITH ADMIN OPTION");
    w = std::make_unique<testing::Window>(statements, QStringLiteral("roles.fdb"));
    testing::Check(w->db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT R2 TO WORKER"));
    shown.clear();
    disabledTips.clear();
}

void TestRoles::cleanup()
{
    w.reset();
}

QStringList TestRoles::memberships() const
{
    return testing::Check(w->db).rows(QStringLiteral(
        "SELECT TRIM(RDB$USER) || ' ' || TRIM(RDB$RELATION_NAME) || ' by ' || TRIM(RDB$GRANTOR) "
        "|| TRIM(TRAILING FROM IIF(RDB$GRANT_OPTION > 0, ' A', '')) || IIF(RDB$FIELD_NAME = 'D', ' D', '') FROM "
        "RDB$USER_PRIVILEGES WHERE RDB$OBJECT_TYPE = 13 AND RDB$RELATION_NAME <> 'RDB$ADMIN' ORDER BY 1"));
}

QStringList TestRoles::administrators() const
{
    return testing::Check(w->db).rows(
        QStringLiteral("SELECT TRIM(RDB$USER) || ' by ' || TRIM(RDB$GRANTOR) || IIF(RDB$GRANT_OPTION > 0, ' A', '') "
                       "FROM RDB$USER_PRIVILEGES WHERE RDB$OBJECT_TYPE = 13 AND RDB$RELATION_NAME = 'RDB$ADMIN' AND "
                       "RDB$PRIVILEGE = 'M' AND RDB$GRANTOR IS NOT NULL ORDER BY 1"));
}

void TestRoles::answerRoles(const QStringList &ticks, bool ok)
{
    w->ui().onModal = [this, ticks, ok](QDialog *dialog) {
        if (dialog != RolesForm)
            return int(QDialog::Accepted);
        QTableWidget *table = RolesForm->RolesTable;
        defaultShown = !table->isColumnHidden(2);
        for (int row = 0; row < table->rowCount(); ++row) {
            QTableWidgetItem *member = table->item(row, 0);
            QTableWidgetItem *admin = table->item(row, 1);
            QTableWidgetItem *isDefault = table->item(row, 2);
            shown << member->text() + (member->checkState() == Qt::Checked ? QStringLiteral(" member") : QString())
                         + (admin->checkState() == Qt::Checked ? QStringLiteral(" admin") : QString())
                         + (isDefault->checkState() == Qt::Checked ? QStringLiteral(" default") : QString());
            if (!member->flags().testFlag(Qt::ItemIsEnabled))
                disabledTips << member->toolTip();
            for (const QString &tick : ticks) {
                const QString role
                    = QString(tick).remove(QLatin1Char('+')).remove(QLatin1Char('-')).remove(QLatin1Char('*'));
                if (role != member->text())
                    continue;
                const bool on = !tick.startsWith(QLatin1Char('-'));
                // As the user clicks: the admin or default tick alone also makes a member.
                if (tick.contains(QLatin1Char('+')))
                    admin->setCheckState(Qt::Checked);
                else {
                    admin->setCheckState(Qt::Unchecked);
                    member->setCheckState(on ? Qt::Checked : Qt::Unchecked);
                }
                if (on)
                    isDefault->setCheckState(tick.endsWith(QLatin1Char('*')) ? Qt::Checked : Qt::Unchecked);
            }
        }
        (ok ? RolesForm->OKButton : RolesForm->CancelButton)->click();
        return RolesForm->result();
    };
}

// Each change is one statement of the membership's form; what the member gave on with the
// admin option goes too, and the question says so first.
void TestRoles::dialogSendsTheDifferences_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<int>("answer"); // to a question, if one comes
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("question"); // part of it; empty: none comes
    QTest::addColumn<QStringList>("after");
    const QStringList before{"ALICE R1 by SYSDBA", "BOSS R2 by SYSDBA A", "WORKER R2 by BOSS"};
    auto with = [&](const QStringList &more, const QStringList &less = {}) {
        QStringList out = before;
        for (const QString &l : less)
            out.removeAll(l);
        out << more;
        out.sort();
        return out;
    };
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    QTest::newRow("member on") << "FRED" << QStringList{"R1"} << yes << QStringList{"GRANT R1 TO FRED"} << ""
                               << with({"FRED R1 by SYSDBA"});
    QTest::newRow("member with the admin option")
        << "FRED" << QStringList{"R1+"} << yes << QStringList{"GRANT R1 TO FRED WITH ADMIN OPTION"} << ""
        << with({"FRED R1 by SYSDBA A"});
    QTest::newRow("member off") << "ALICE" << QStringList{"-R1"} << yes << QStringList{"REVOKE R1 FROM ALICE"} << ""
                                << with({}, {"ALICE R1 by SYSDBA"});
    QTest::newRow("admin option on") << "ALICE" << QStringList{"R1+"} << yes
                                     << QStringList{"GRANT R1 TO ALICE WITH ADMIN OPTION"} << ""
                                     << with({"ALICE R1 by SYSDBA A"}, {"ALICE R1 by SYSDBA"});
    QTest::newRow("admin option off takes WORKER's")
        << "BOSS" << QStringList{"R2"} << yes << QStringList{"REVOKE ADMIN OPTION FOR R2 FROM BOSS"}
        << "user WORKER member of role R2" << with({"BOSS R2 by SYSDBA"}, {"BOSS R2 by SYSDBA A", "WORKER R2 by BOSS"});
    QTest::newRow("admin option off, No")
        << "BOSS" << QStringList{"R2"} << no << QStringList() << "user WORKER member of role R2" << before;
    QTest::newRow("member off takes WORKER's")
        << "BOSS" << QStringList{"-R2"} << yes << QStringList{"REVOKE R2 FROM BOSS"} << "user WORKER member of role R2"
        << with({}, {"BOSS R2 by SYSDBA A", "WORKER R2 by BOSS"});
    QTest::newRow("another's grant goes GRANTED BY")
        << "WORKER" << QStringList{"-R2"} << yes << QStringList{"REVOKE R2 FROM WORKER GRANTED BY BOSS"} << ""
        << with({}, {"WORKER R2 by BOSS"});
}

void TestRoles::dialogSendsTheDifferences()
{
    QFETCH(QString, user);
    QFETCH(QStringList, ticks);
    QFETCH(int, answer);
    QFETCH(QStringList, statements);
    QFETCH(QString, question);
    QFETCH(QStringList, after);
    // Firebird 4 and later leave the memberships a member gave on: no question, WORKER stays.
    if (testing::engineMajor() >= 4 && question.contains(QStringLiteral("WORKER member of role R2"))) {
        if (answer == QMessageBox::No)
            QSKIP("nothing to say No to on this server");
        question.clear();
        after << QStringLiteral("WORKER R2 by BOSS");
        after.sort();
    }
    w->connectAs();
    testing::moveTo(KelvaronForm->MasterQuery, user);
    QCOMPARE(current(KelvaronForm->MasterQuery), user);
    w->ui().answers = {QMessageBox::StandardButton(answer)};
    answerRoles(ticks);
    KelvaronForm->RolesItem->trigger();
    QCOMPARE(w->statements(), statements);
    QString asked;
    for (const testing::Box &box : w->ui().boxes) {
        QVERIFY2(box.defaultNo, qPrintable(box.text));
        asked = box.text;
    }
    if (question.isEmpty())
        QVERIFY2(asked.isEmpty(), qPrintable(asked));
    else
        QVERIFY2(asked.contains(question), qPrintable(asked));
    QCOMPARE(memberships(), after);
}

// Tab, Space and Enter are all it takes; Esc sends nothing.
void TestRoles::keyboardOnly()
{
    w->connectAs();
    testing::moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    w->ui().onModal = [](QDialog *dialog) {
        if (dialog != RolesForm)
            return int(QDialog::Accepted);
        RolesForm->activateWindow();
        QTest::keyClick(RolesForm->RolesTable, Qt::Key_Space); // R1, the first role
        QTest::keyClick(RolesForm->RolesTable, Qt::Key_Right);
        QTest::keyClick(RolesForm->RolesTable, Qt::Key_Down);
        QTest::keyClick(RolesForm->RolesTable, Qt::Key_Space); // R2's admin option
        QTest::keyClick(RolesForm->RolesTable, Qt::Key_Return);
        return RolesForm->result();
    };
    KelvaronForm->RolesItem->trigger();
    QCOMPARE(w->statements(), QStringList({"GRANT R1 TO FRED", "GRANT R2 TO FRED WITH ADMIN OPTION"}));

    w->statements().clear();
    w->ui().onModal = [](QDialog *dialog) {
        QTest::keyClick(RolesForm->RolesTable, Qt::Key_Space);
        QTest::keyClick(RolesForm->RolesTable, Qt::Key_Escape);
        return dialog->result();
    };
    KelvaronForm->RolesItem->trigger();
    QVERIFY(w->statements().isEmpty());
}

// BOSS holds R2 with the admin option and nothing more: R1's ticks are his to see, not to change;
// WORKER's R2 that SYSDBA gave is left, and the question says so before anything is sent.
void TestRoles::aLoginWithoutTheAdminOption()
{
    testing::Check(w->db).execute(QStringLiteral("GRANT R2 TO WORKER"));
    w->connectAs(QStringLiteral("BOSS"));
    testing::moveTo(KelvaronForm->MasterQuery, QStringLiteral("WORKER"));
    w->ui().answers = {QMessageBox::Yes};
    answerRoles({QStringLiteral("-R2")});
    KelvaronForm->RolesItem->trigger();
    QCOMPARE(shown, QStringList({"R1", "R2 member", "RDB$ADMIN"}));
    QCOMPARE(disabledTips, QStringList({"You may not change who is a member of R1: that needs the admin option on it.",
                                        administratorTip()}));
    QCOMPARE(w->statements(), QStringList{"REVOKE R2 FROM WORKER"});
    QVERIFY(!memberships().contains(QStringLiteral("WORKER R2 by BOSS")));
    // Firebird 4 and later take the membership whoever gave it: nothing is left alone.
    if (testing::engineMajor() >= 4) {
        QVERIFY(!memberships().contains(QStringLiteral("WORKER R2 by SYSDBA")));
        QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
        return;
    }
    QVERIFY2(w->ui().texts().join('\n').contains(QStringLiteral("WORKER member of role R2")),
             qPrintable(w->ui().texts().join('\n')));
    QVERIFY(memberships().contains(QStringLiteral("WORKER R2 by SYSDBA")));
}

// The server's message, and nothing changed.
void TestRoles::aRoleDroppedMeanwhile()
{
    w->connectAs();
    testing::moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    const QStringList before = memberships();
    w->ui().onModal = [this](QDialog *dialog) {
        if (dialog != RolesForm)
            return int(QDialog::Accepted);
        testing::Check(w->db).execute(QStringLiteral("DROP ROLE R1"));
        RolesForm->RolesTable->item(0, 0)->setCheckState(Qt::Checked);
        RolesForm->RolesTable->item(1, 0)->setCheckState(Qt::Checked);
        RolesForm->OKButton->click();
        return RolesForm->result();
    };
    KelvaronForm->RolesItem->trigger();
    QCOMPARE(w->ui().boxes.size(), 1);
    QVERIFY2(w->ui().boxes[0].text.contains(QStringLiteral("R1")), qPrintable(w->ui().boxes[0].text));
    QVERIFY(!memberships().contains(QStringLiteral("FRED R2 by SYSDBA")));
    QStringList expected = before;
    expected.removeAll(QStringLiteral("ALICE R1 by SYSDBA"));
    QCOMPARE(memberships(), expected);
    // The window goes on.
    QVERIFY(KelvaronForm->Database->connected());
}

void TestRoles::itemIsForUsersOnly()
{
    w->connectAs();
    for (const auto &[name, enabled] :
         std::vector<std::pair<QString, bool>>{{"ALICE", true}, {"PUBLIC", false}, {"R2", false}}) {
        const int row = KelvaronForm->MasterQuery->rowOf(name);
        if (row < 0)
            continue; // PUBLIC holds nothing here
        KelvaronForm->MasterQuery->moveTo(row);
        KelvaronForm->popupGridMenu(KelvaronForm->MasterGrid, {});
        QCOMPARE(KelvaronForm->RolesItem->isEnabled(), enabled);
    }
}

// Rename moves the memberships with their admin option, remove takes them, the copies of
// everything make a target's memberships equal the source's (without the admin option).
void TestRoles::wholeUserCommandsCarryMemberships_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("changed"); // memberships gained (+) and lost (-)
    QTest::newRow("rename BOSS") << "rename"
                                 << QStringList{"+ZED R2 by SYSDBA A", "-BOSS R2 by SYSDBA A", "-WORKER R2 by BOSS",
                                                "+WORKER R2 by SYSDBA"};
    QTest::newRow("remove ALICE") << "remove" << QStringList{"-ALICE R1 by SYSDBA"};
    QTest::newRow("copy ALL of ALICE to FRED") << "copyAll" << QStringList{"+FRED R1 by SYSDBA"};
    QTest::newRow("copy ALL of BOSS to a new user") << "copyNewAll" << QStringList{"+ZED R2 by SYSDBA"};
}

void TestRoles::wholeUserCommandsCarryMemberships()
{
    QFETCH(QString, command);
    QFETCH(QStringList, changed);
    // Firebird 4 and later leave the memberships a member gave on.
    if (testing::engineMajor() >= 4)
        changed.removeIf([](const QString &c) { return c.contains(QStringLiteral("WORKER R2")); });
    w->connectAs();
    QStringList expected = memberships();
    w->ui().answers = {QMessageBox::Yes, QMessageBox::Yes};
    if (command == QLatin1String("rename")) {
        w->place(QStringLiteral("BOSS"), QStringLiteral("PARTS"));
        w->ui().inputs << QStringLiteral("ZED");
        KelvaronForm->RenameItem->trigger();
    } else if (command == QLatin1String("remove")) {
        w->place(QStringLiteral("ALICE"), QStringLiteral("CUSTOMER"));
        KelvaronForm->RemoveItem->trigger();
    } else if (command == QLatin1String("copyAll")) {
        w->place(QStringLiteral("ALICE"), QStringLiteral("CUSTOMER"));
        w->answerCopy({QStringLiteral("FRED")});
        KelvaronForm->AllCopyItem->trigger();
    } else {
        testing::moveTo(KelvaronForm->MasterQuery, QStringLiteral("BOSS"));
        w->ui().inputs << QStringLiteral("ZED");
        KelvaronForm->CopyNewAllItem->trigger();
    }
    for (const QString &c : changed) {
        if (c.startsWith(QLatin1Char('+')))
            expected << c.mid(1);
        else
            expected.removeAll(c.mid(1));
    }
    expected.sort();
    QCOMPARE(memberships(), expected);
}

// In By Relation mode a role's row names its members.
void TestRoles::aRoleNamesItsMembers()
{
    w->connectAs();
    w->view(false);
    w->place(QStringLiteral("PARTS"), QStringLiteral("R2"));
    QAbstractItemModel *model = KelvaronForm->DetailGrid->model();
    const QString tip = model->data(model->index(KelvaronForm->DetailQuery->recNo(), 0), Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith(QStringLiteral("role R2\nmembers: BOSS, WORKER")), qPrintable(tip));
}

// BOSS holds R1 from SYSDBA with the admin option and from CARL without it: taking the admin
// option leaves what BOSS gave on (checked on the server), and nothing is asked.
void TestRoles::adminOptionOffKeepsWhatAnotherGrantHolds()
{
    {
        testing::Check sysdba(w->db);
        sysdba.execute(QStringLiteral("GRANT R1 TO BOSS WITH ADMIN OPTION"));
        sysdba.execute(QStringLiteral("GRANT R1 TO CARL WITH ADMIN OPTION"));
        testing::Check(w->db, QStringLiteral("CARL")).execute(QStringLiteral("GRANT R1 TO BOSS"));
        testing::Check(w->db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT R1 TO WORKER"));
    }
    w->connectAs();
    testing::moveTo(KelvaronForm->MasterQuery, QStringLiteral("BOSS"));
    answerRoles({QStringLiteral("R1")});
    KelvaronForm->RolesItem->trigger();
    QCOMPARE(w->statements(), QStringList{"REVOKE ADMIN OPTION FOR R1 FROM BOSS"});
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
    QVERIFY(memberships().contains(QStringLiteral("WORKER R1 by BOSS")));
    QVERIFY(memberships().contains(QStringLiteral("BOSS R1 by SYSDBA")));
}

// A role is a member of nothing: copying everything of ALICE to R2 copies her privileges only.
void TestRoles::copyAllToARoleGivesNoMembership()
{
    w->connectAs();
    w->place(QStringLiteral("ALICE"), QStringLiteral("CUSTOMER"));
    w->ui().answers = {QMessageBox::Yes};
    w->answerCopy({QStringLiteral("R2")});
    KelvaronForm->AllCopyItem->trigger();
    QVERIFY(!w->statements().isEmpty());
    for (const QString &statement : w->statements())
        QVERIFY2(!statement.startsWith(QStringLiteral("GRANT R1")), qPrintable(statement));
    QVERIFY(!memberships().contains(QStringLiteral("R2 R1 by SYSDBA")));
}

// DAVE loses his one membership and stays on the screen; a grant gives him a row again, and the
// other view lists him at once, with his right.
void TestRoles::aUserBackFromNothingIsListed()
{
    testing::Check(w->db).execute(QStringLiteral("GRANT R1 TO DAVE"));
    w->connectAs();
    w->place(QStringLiteral("DAVE"), QStringLiteral("PARTS"));
    answerRoles({QStringLiteral("-R1")});
    KelvaronForm->RolesItem->trigger();
    QCOMPARE(w->statements(), QStringList{QStringLiteral("REVOKE R1 FROM DAVE")});
    QCOMPARE(testing::current(KelvaronForm->MasterQuery), QStringLiteral("DAVE"));
    w->key(Qt::Key_S);
    QCOMPARE(w->statements().last(), QStringLiteral("GRANT SELECT ON PARTS TO DAVE"));
    w->view(false);
    QCOMPARE(testing::current(KelvaronForm->MasterQuery), QStringLiteral("PARTS"));
    QVERIFY2(testing::Window::listed(KelvaronForm->DetailQuery).contains(QStringLiteral("DAVE")),
             qPrintable(testing::Window::listed(KelvaronForm->DetailQuery).join(' ')));
    QCOMPARE(testing::current(KelvaronForm->DetailQuery), QStringLiteral("DAVE"));
    QCOMPARE(testing::flags(), QStringLiteral("S----"));
}

// INTERN and CHIEF hold nothing but RDB$ADMIN: listed as any member is, in both views and after
// a re-read.
void TestRoles::aMemberOfTheAdministratorRoleIsListed()
{
    w->connectAs();
    auto listed = [] {
        const QStringList users = testing::Window::listed(KelvaronForm->userSet());
        return users.contains(QStringLiteral("INTERN")) && users.contains(QStringLiteral("CHIEF"));
    };
    QVERIFY(listed());
    w->view(false);
    QVERIFY(listed());
    testing::reread();
    QVERIFY(listed());
}

// RDB$ADMIN comes after the database's roles, ticked as the server holds it for the user, and
// whatever its ticks are made to say, nothing is sent.
void TestRoles::theAdministratorRoleIsShownNotChanged_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("shownAs");
    QTest::addColumn<QString>("tick"); // as answerRoles takes it
    QTest::newRow("a member") << "INTERN"
                              << "RDB$ADMIN member"
                              << "-RDB$ADMIN";
    QTest::newRow("with the admin option") << "CHIEF"
                                           << "RDB$ADMIN member admin"
                                           << "RDB$ADMIN";
    QTest::newRow("not a member") << "ALICE"
                                  << "RDB$ADMIN"
                                  << "RDB$ADMIN+";
    // A database of Firebird 4 and later makes its owner a member by default.
    if (testing::engineMajor() >= 4)
        QTest::newRow("the owner's default membership") << "SYSDBA"
                                                        << "RDB$ADMIN member admin default"
                                                        << "-RDB$ADMIN";
}

void TestRoles::theAdministratorRoleIsShownNotChanged()
{
    QFETCH(QString, user);
    QFETCH(QString, shownAs);
    QFETCH(QString, tick);
    const QStringList before = administrators();
    QCOMPARE(before, QStringList({"CHIEF by SYSDBA A", "INTERN by SYSDBA"}));
    w->connectAs();
    testing::moveTo(KelvaronForm->MasterQuery, user);
    QCOMPARE(current(KelvaronForm->MasterQuery), user);
    answerRoles({tick});
    KelvaronForm->RolesItem->trigger();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.last(), shownAs);
    QCOMPARE(defaultShown, testing::engineMajor() >= 4);
    QCOMPARE(disabledTips, QStringList{administratorTip()});
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
    QVERIFY(w->statements().isEmpty());
    QCOMPARE(administrators(), before);
}

// Where the server has default roles (Firebird 4 on), the "Default" tick makes a membership one
// whose rights count at every connection, and unticked makes it an ordinary one again; either way
// in one statement that keeps the membership and its admin option.
void TestRoles::theDefaultTick_data()
{
    QTest::addColumn<QString>("before"); // a statement run first, if any
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("after"); // the user's memberships
    QTest::newRow("a new member by default") << ""
                                             << "FRED" << QStringList{"R1*"} << QStringList{"GRANT DEFAULT R1 TO FRED"}
                                             << QStringList{"FRED R1 by SYSDBA D"};
    QTest::newRow("a member made a default one")
        << ""
        << "ALICE" << QStringList{"R1*"} << QStringList{"GRANT DEFAULT R1 TO ALICE"}
        << QStringList{"ALICE R1 by SYSDBA D"};
    QTest::newRow("by default and with the admin option")
        << ""
        << "ALICE" << QStringList{"R1+*"} << QStringList{"GRANT DEFAULT R1 TO ALICE WITH ADMIN OPTION"}
        << QStringList{"ALICE R1 by SYSDBA A D"};
    QTest::newRow("default off keeps the admin option")
        << "GRANT DEFAULT R1 TO FRED WITH ADMIN OPTION"
        << "FRED" << QStringList{"R1+"} << QStringList{"REVOKE DEFAULT R1 FROM FRED"}
        << QStringList{"FRED R1 by SYSDBA A"};
    QTest::newRow("default off keeps another's grant")
        << "GRANT DEFAULT R2 TO WORKER GRANTED BY BOSS"
        << "WORKER" << QStringList{"R2"} << QStringList{"REVOKE DEFAULT R2 FROM WORKER GRANTED BY BOSS"}
        << QStringList{"WORKER R2 by BOSS"};
    QTest::newRow("member off") << "GRANT DEFAULT R1 TO FRED"
                                << "FRED" << QStringList{"-R1"} << QStringList{"REVOKE R1 FROM FRED"} << QStringList();
}

void TestRoles::theDefaultTick()
{
    QFETCH(QString, before);
    QFETCH(QString, user);
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, statements);
    QFETCH(QStringList, after);
    if (testing::engineMajor() < 4)
        QSKIP("default roles came with Firebird 4");
    if (!before.isEmpty())
        testing::Check(w->db).execute(before);
    w->connectAs();
    testing::moveTo(KelvaronForm->MasterQuery, user);
    QCOMPARE(current(KelvaronForm->MasterQuery), user);
    answerRoles(ticks);
    KelvaronForm->RolesItem->trigger();
    QVERIFY(defaultShown);
    QCOMPARE(w->statements(), statements);
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
    QCOMPARE(memberships().filter(QRegularExpression(QStringLiteral("^") + user + QStringLiteral(" "))), after);
}

// REVOKE DEFAULT would write the login's name on every row of the membership: a login that may
// not name another grantor leaves a default membership somebody else gave as it is, and says so.
void TestRoles::aDefaultAnotherGaveIsLeftAlone()
{
    if (testing::engineMajor() < 4)
        QSKIP("default roles came with Firebird 4");
    testing::Check(w->db).execute(QStringLiteral("GRANT DEFAULT R2 TO WORKER"));
    const QStringList before = memberships();
    w->connectAs(QStringLiteral("BOSS"));
    testing::moveTo(KelvaronForm->MasterQuery, QStringLiteral("WORKER"));
    w->ui().answers = {QMessageBox::Yes};
    answerRoles({QStringLiteral("R2")});
    KelvaronForm->RolesItem->trigger();
    QVERIFY(shown.contains(QStringLiteral("R2 member default")));
    QVERIFY(w->statements().isEmpty());
    QVERIFY2(w->ui().texts().join('\n').contains(QStringLiteral("WORKER member of role R2")),
             qPrintable(w->ui().texts().join('\n')));
    QCOMPARE(memberships(), before);
}

QTEST_MAIN(TestRoles)
#include "test_roles.moc"
