// What a flag cell and a list row tell of the rows behind them, through the real window: the
// grant option, column lists, REFERENCES, other grantors, an orphaned onward grant, and rights
// had through a role or PUBLIC, shown greyed, in both view modes.

#include "forms/PrivEdit.h"
#include "support/Support.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <memory>

using testing::current;
using testing::flags;
using testing::moveTo;

namespace {

// A row whose name starts "Firebird 3:" holds on Firebird 3 only, "Firebird 4 on:" on 4 and later.
bool forOtherEngines()
{
    // The data tag is the one link between a row and its engine, so the prefix must stay at the
    // very start of the name. A row with neither prefix gives false on either engine and runs
    // everywhere.
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    const bool three = testing::engineMajor() < 4;
    // Worked through on engine 5: three is false, so "Firebird 3: a member of a role granted a
    // role" gives true and is skipped, while "Firebird 4 on: a default role" gives false and runs.
    // On engine 3 the two answers swap.
    return (tag.startsWith(QLatin1String("Firebird 3:")) && !three)
           || (tag.startsWith(QLatin1String("Firebird 4 on:")) && three);
}

} // namespace

// QTest calls init() before and cleanup() after each test function, and for a data-driven one
// around each data row, so a case never sees grants or view settings left by the one before. A
// case connects, places the two lists on a user and an object, and then asks the grid models for
// their roles. What is compared is thus the data the grid would paint, not pixels.
class TestCells : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // QTest pairs a slot ending in _data with the slot of the same name without it. Renaming one
    // alone leaves the test without its table, and its QFETCH lines then fail.
    void cellsTellTheirRows_data();
    void cellsTellTheirRows();
    void rowsTellEverythingBehindThem();
    void listRowsNameTheRolesThatCount_data();
    void listRowsNameTheRolesThatCount();
    void greyedCellsToggleTheUsersOwnRight_data();
    void greyedCellsToggleTheUsersOwnRight();
    void greyedLettersCanBeHidden();

private:
    // "text|u|grey" of a cell: what it shows, whether underlined, whether grey.
    static QString looks(int row, int column);
    // Column 0 is the row's name, and a flag cell's column is the number of its catalogue::Flag.
    // The model is reached through the global form, so this works only while w holds a window.
    static QVariant data(int row, int column, int role)
    {
        return KelvaronForm->DetailGrid->model()->data(KelvaronForm->DetailGrid->model()->index(row, column), role);
    }

    // Made by init() and dropped by cleanup(); the tests use it without checking for null.
    std::unique_ptr<testing::Window> w;
};

void TestCells::init()
{
    // The shared fixture comes first and this test's own objects after it. Within the list a table
    // or role stands before the grants that name it, and new statements have to keep to that.
    QStringList statements = testing::fixture();
    // HR_CLERK gets its columns as SALARY, DEPT_NO, which is also their order in the table, yet
    // the tooltips below expect "DEPT_NO, SALARY". The data is thus able to show that column lists
    // are sorted by name and not left in grant or table order.
    statements << QStringLiteral("CREATE TABLE EMP (ID INTEGER, SALARY INTEGER, DEPT_NO INTEGER)")
               << QStringLiteral("CREATE TABLE DEPT (ID INTEGER)") << QStringLiteral("CREATE ROLE HR_CLERK")
               << QStringLiteral("GRANT UPDATE (SALARY, DEPT_NO) ON EMP TO HR_CLERK")
               << QStringLiteral("GRANT HR_CLERK TO ANNA") << QStringLiteral("GRANT SELECT ON EMP TO PUBLIC")
               << QStringLiteral("GRANT SELECT ON DEPT TO ANNA WITH GRANT OPTION")
               << QStringLiteral("GRANT REFERENCES (ID) ON EMP TO ANNA")
               << QStringLiteral("GRANT UPDATE (SALARY) ON EMP TO CARL")
               << QStringLiteral("GRANT INSERT ON DEPT TO BOSS WITH GRANT OPTION")
               // Given by BOSS, who never held DELETE with the grant option.
               << QStringLiteral("GRANT DELETE ON DEPT TO DAN GRANTED BY BOSS")
               // A role every user is a member of; a role of nobody; a user who is only a member.
               << QStringLiteral("CREATE ROLE EVERYONE") << QStringLiteral("GRANT EVERYONE TO PUBLIC")
               << QStringLiteral("GRANT INSERT ON EMP TO EVERYONE") << QStringLiteral("CREATE ROLE AUDITOR")
               << QStringLiteral("GRANT SELECT ON DEPT TO AUDITOR")
               << QStringLiteral("GRANT HR_CLERK TO MONLY")
               // A role granted to a role, which Firebird 3 stores as a user's membership and
               // whose rights it does not pass on (4 and later do); ELLA a member of the outer one.
               << QStringLiteral("CREATE ROLE SENIOR") << QStringLiteral("GRANT HR_CLERK TO SENIOR")
               << QStringLiteral("GRANT SENIOR TO ELLA")
               // Two levels: CHIEF holds SENIOR, which holds HR_CLERK; CHLOE a member of CHIEF.
               << QStringLiteral("CREATE ROLE CHIEF") << QStringLiteral("GRANT SENIOR TO CHIEF")
               << QStringLiteral("GRANT CHIEF TO CHLOE")
               // A member of the server's own role, who connected with it may give anything, and
               // the row his grant so connected makes (GRANTED BY makes the same).
               << QStringLiteral("GRANT RDB$ADMIN TO INTERN")
               // PUBLIC's grant option, which no user can use.
               << QStringLiteral("CREATE TABLE NOTES (ID INTEGER)")
               << QStringLiteral("GRANT SELECT ON NOTES TO PUBLIC WITH GRANT OPTION")
               << QStringLiteral("GRANT DELETE ON DEPT TO EVE GRANTED BY INTERN")
               << QStringLiteral("GRANT RDB$ADMIN TO IRIS WITH ADMIN OPTION")
               << QStringLiteral("GRANT HR_CLERK TO IRIS");
    // Default roles (Firebird 4 on): GINA's counts at every connection; DORA's holds HR_CLERK not
    // by default, so that counts only when connected with SENIOR; LEAD holds HR_CLERK by default,
    // so LEO, whose default role it is, has HR_CLERK's rights at every connection. AUDITOR gets
    // system privileges.
    if (testing::engineMajor() >= 4)
        statements << QStringLiteral("GRANT DEFAULT HR_CLERK TO GINA") << QStringLiteral("GRANT DEFAULT SENIOR TO DORA")
                   << QStringLiteral("CREATE ROLE LEAD") << QStringLiteral("GRANT DEFAULT HR_CLERK TO LEAD")
                   << QStringLiteral("GRANT DEFAULT LEAD TO LEO")
                   << QStringLiteral("ALTER ROLE AUDITOR SET SYSTEM PRIVILEGES TO USE_GBAK_UTILITY, USER_MANAGEMENT");
    // Has to come before the two grants below, which connect to the database whose name the window
    // holds in w->db.
    w = std::make_unique<testing::Window>(statements, QStringLiteral("cells.fdb"));
    // Made over a connection of ANNA's own, so that the server records her as grantor. It works
    // because the list above gave her SELECT on DEPT with the grant option; without that the
    // server would refuse it.
    testing::Check(w->db, QStringLiteral("ANNA")).execute(QStringLiteral("GRANT SELECT ON DEPT TO BOB"));
    // BOSS holds INSERT on DEPT with the grant option, so this grant has a sound basis. It is the
    // counterpart of DAN's DELETE, which names BOSS as grantor although he has no such right to
    // give.
    testing::Check(w->db, QStringLiteral("BOSS")).execute(QStringLiteral("GRANT INSERT ON DEPT TO CARL"));
}

void TestCells::cleanup()
{
    // Dropped here and not left to the next init(): there make_unique would build the new window
    // before the assignment destroyed the old one, and two windows would share the global
    // KelvaronForm for a while.
    w.reset();
}

// Packs three model roles into one string, so that a data row can state a look in one value. "S|u"
// is an underlined S, and "u|grey" a grey u, the small letter standing for UPDATE on some columns.
// An empty cell must give "" exactly: an underline or grey left on it would show as "|u" or
// "|grey" and fail the comparison.
QString TestCells::looks(int row, int column)
{
    const QString text = data(row, column, Qt::DisplayRole).toString();
    const QVariant font = data(row, column, Qt::FontRole);
    const bool underlined = font.isValid() && font.value<QFont>().underline();
    const QVariant colour = data(row, column, Qt::ForegroundRole);
    // The exact shade is part of what is tested. Any other grey counts as not grey, so a change of
    // the form's colour has to be made here too.
    const bool grey = colour.isValid() && colour.value<QColor>() == QColor(150, 150, 150);
    return text + (underlined ? QStringLiteral("|u") : QString()) + (grey ? QStringLiteral("|grey") : QString());
}

// Each row shape in a cell of its own, in both view modes: how it looks, how it reads aloud,
// and its tooltip, which is also its accessible description.
void TestCells::cellsTellTheirRows_data()
{
    // Names and types here must match the QFETCH lines of cellsTellTheirRows(). User and object
    // keep their meaning in both view modes; the test itself swaps them when it places the lists.
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("tooltip");
    // The flags are held as int because they serve as column numbers of the grid and, less one, as
    // positions in the text of flags().
    const int s = int(catalogue::Flag::Select);
    const int u = int(catalogue::Flag::Update);
    const int i = int(catalogue::Flag::Insert);
    const int d = int(catalogue::Flag::Delete);
    const int x = int(catalogue::Flag::Execute);
    QTest::newRow("grant option") << true << "ANNA"
                                  << "DEPT" << s << "S|u"
                                  << "SELECT granted with grant option"
                                  << "SELECT, granted by SYSDBA, with grant option";
    // BOB got the right from ANNA without the grant option, so his S is not underlined although
    // hers is.
    QTest::newRow("given on by another user") << true << "BOB"
                                              << "DEPT" << s << "S"
                                              << "SELECT granted"
                                              << "SELECT, granted by ANNA";
    QTest::newRow("own columns") << true << "CARL"
                                 << "EMP" << u << "u"
                                 << "UPDATE granted on some columns"
                                 << "UPDATE (SALARY), granted by SYSDBA";
    // The tooltip has no remark about the grantor, since BOSS still holds INSERT on DEPT with the
    // grant option. Compare the next row.
    QTest::newRow("another grantor") << true << "CARL"
                                     << "DEPT" << i << "I"
                                     << "INSERT granted"
                                     << "INSERT, granted by BOSS";
    // BOSS does hold a grant option on DEPT, but for INSERT. The remark therefore depends on the
    // grantor's hold on this very privilege, not on the table in general.
    QTest::newRow("orphaned") << true << "DAN"
                              << "DEPT" << d << "D"
                              << "DELETE granted"
                              << "DELETE, granted by BOSS, who no longer holds it";
    // INTERN holds DELETE no more than BOSS does, yet there is no remark: membership of RDB$ADMIN
    // is enough to give any right. Without this case, every grant made by such a member could be
    // reported as orphaned unnoticed.
    QTest::newRow("given by a member of RDB$ADMIN") << true << "EVE"
                                                    << "DEPT" << d << "D"
                                                    << "DELETE granted"
                                                    << "DELETE, granted by INTERN";
    // The spoken text is the short form, "on some columns"; the column names and the grantor are
    // left to the tooltip. ANNA's own REFERENCES (ID) on EMP must not turn up in this cell.
    QTest::newRow("through a role, columns")
        << true << "ANNA"
        << "EMP" << u << "u|grey"
        << "UPDATE on some columns through role HR_CLERK, when connected with it"
        << "UPDATE (DEPT_NO, SALARY) through role HR_CLERK, when connected with it, granted by SYSDBA";
    QTest::newRow("through PUBLIC") << true << "ANNA"
                                    << "EMP" << s << "S|grey"
                                    << "SELECT through PUBLIC"
                                    << "SELECT through PUBLIC, granted by SYSDBA";
    // The row behind the cell carries the grant option, but the S is not underlined and the spoken
    // text does not mention it, because ANNA could not give the right on. The tooltip alone tells
    // of it and says why it is of no use.
    QTest::newRow("through PUBLIC, with grant option")
        << true << "ANNA"
        << "NOTES" << s << "S|grey"
        << "SELECT through PUBLIC"
        << "SELECT through PUBLIC, granted by SYSDBA, with grant option, which does not let a user give it on";
    // With PUBLIC itself as the current user the same grant is its own, so the letter is not grey
    // and the text says "granted" instead of "through PUBLIC".
    QTest::newRow("held beside PUBLIC's") << true << "PUBLIC"
                                          << "EMP" << s << "S"
                                          << "SELECT granted"
                                          << "SELECT, granted by SYSDBA";
    // The same table and grant as for ANNA above, but the cell is empty: what PUBLIC holds is
    // shown for users and not for roles.
    QTest::newRow("a role has nothing through PUBLIC") << true << "HR_CLERK"
                                                       << "EMP" << s << ""
                                                       << "SELECT not granted"
                                                       << "SELECT not granted";
    // BOB was never granted EVERYONE by name. The chain is EVERYONE granted to PUBLIC, then INSERT
    // on EMP granted to EVERYONE, and it reads as role membership, not as a right of PUBLIC's.
    QTest::newRow("through a role PUBLIC is a member of")
        << true << "BOB"
        << "EMP" << i << "I|grey"
        << "INSERT through role EVERYONE, when connected with it"
        << "INSERT through role EVERYONE, when connected with it, granted by SYSDBA";
    // MONLY has a role and no privilege of his own, so this also requires that a mere member
    // appears in the user list, where place() can find him.
    QTest::newRow("a user who is only a member")
        << true << "MONLY"
        << "EMP" << u << "u|grey"
        << "UPDATE on some columns through role HR_CLERK, when connected with it"
        << "UPDATE (DEPT_NO, SALARY) through role HR_CLERK, when connected with it, granted by SYSDBA";
    // Runs on every engine. On Firebird 3 SENIOR's membership of HR_CLERK is stored as if SENIOR
    // were a user, and taking it for one would give it PUBLIC's S here.
    QTest::newRow("a role granted a role has nothing through PUBLIC") << true << "SENIOR"
                                                                      << "EMP" << s << ""
                                                                      << "SELECT not granted"
                                                                      << "SELECT not granted";
    // Firebird 3 passes no role's rights on to a role it is granted to; 4 and later do, at any
    // depth, when connected with the outer role.
    QTest::newRow("Firebird 3: a role has nothing through a role granted to it") << true << "SENIOR"
                                                                                 << "EMP" << u << ""
                                                                                 << "UPDATE not granted"
                                                                                 << "UPDATE not granted";
    // ELLA is a member of SENIOR alone. SENIOR has no rights of its own and Firebird 3 passes none
    // of HR_CLERK's through it, so her cell stays empty.
    QTest::newRow("Firebird 3: a member of a role granted a role") << true << "ELLA"
                                                                   << "EMP" << u << ""
                                                                   << "UPDATE not granted"
                                                                   << "UPDATE not granted";
    QTest::newRow("Firebird 3: by relation, a role has nothing through a role granted to it") << false << "SENIOR"
                                                                                              << "EMP" << u << ""
                                                                                              << "UPDATE not granted"
                                                                                              << "UPDATE not granted";
    // Two roles are named because they answer different questions: HR_CLERK is where the right is
    // held, SENIOR is the role to connect with. For CHLOE below the second is CHIEF, the outermost
    // one, and SENIOR in between is not mentioned.
    const QString throughSenior = QStringLiteral("through role HR_CLERK, when connected with SENIOR");
    const QString throughChief = QStringLiteral("through role HR_CLERK, when connected with CHIEF");
    // Each case is added twice, once for each view mode, with the same expected texts: the view
    // decides which list holds the user, not what a cell says.
    for (const bool byUser : {true, false}) {
        // The view goes at the end of the tag, since forOtherEngines() reads its beginning. It
        // also keeps the two tags of a case apart in the test output.
        const QString view = byUser ? QString() : QStringLiteral(", by relation");
        QTest::newRow(qPrintable("Firebird 4 on: a role has the rights of a role granted to it" + view))
            << byUser << "SENIOR"
            << "EMP" << u << "u|grey"
            << "UPDATE on some columns " + throughSenior
            << "UPDATE (DEPT_NO, SALARY) " + throughSenior + ", granted by SYSDBA";
        QTest::newRow(qPrintable("Firebird 4 on: a member of a role granted a role" + view))
            << byUser << "ELLA"
            << "EMP" << u << "u|grey"
            << "UPDATE on some columns " + throughSenior
            << "UPDATE (DEPT_NO, SALARY) " + throughSenior + ", granted by SYSDBA";
        QTest::newRow(qPrintable("Firebird 4 on: two levels down" + view))
            << byUser << "CHLOE"
            << "EMP" << u << "u|grey"
            << "UPDATE on some columns " + throughChief
            << "UPDATE (DEPT_NO, SALARY) " + throughChief + ", granted by SYSDBA";
        // A default role counts at every connection, so the text names it as such and drops "when
        // connected with it".
        QTest::newRow(qPrintable("Firebird 4 on: a default role" + view))
            << byUser << "GINA"
            << "EMP" << u << "u|grey"
            << "UPDATE on some columns through default role HR_CLERK"
            << "UPDATE (DEPT_NO, SALARY) through default role HR_CLERK, granted by SYSDBA";
        // SENIOR is DORA's default role, but it holds HR_CLERK without DEFAULT. One link that is
        // not a default breaks the chain, so she gets the same text as ELLA, whose SENIOR is no
        // default at all.
        QTest::newRow(qPrintable("Firebird 4 on: a role a default role holds, not by default" + view))
            << byUser << "DORA"
            << "EMP" << u << "u|grey"
            << "UPDATE on some columns " + throughSenior
            << "UPDATE (DEPT_NO, SALARY) " + throughSenior + ", granted by SYSDBA";
        // Here both links are defaults, HR_CLERK to LEAD and LEAD to LEO, so there is no condition
        // on how he connects and the text names LEAD as the default role the right comes by.
        QTest::newRow(qPrintable("Firebird 4 on: a role a default role holds by default" + view))
            << byUser << "LEO"
            << "EMP" << u << "u|grey"
            << "UPDATE on some columns through role HR_CLERK, part of default role LEAD"
            << "UPDATE (DEPT_NO, SALARY) through role HR_CLERK, part of default role LEAD, granted by SYSDBA";
    }
    QTest::newRow("by relation, a role has nothing through PUBLIC") << false << "AUDITOR"
                                                                    << "EMP" << s << ""
                                                                    << "SELECT not granted"
                                                                    << "SELECT not granted";
    // CARL has a row of his own on EMP, UPDATE (SALARY). It must not keep the INSERT that comes
    // through EVERYONE from being shown beside it.
    QTest::newRow("by relation, through a role PUBLIC is a member of")
        << false << "CARL"
        << "EMP" << i << "I|grey"
        << "INSERT through role EVERYONE, when connected with it"
        << "INSERT through role EVERYONE, when connected with it, granted by SYSDBA";
    QTest::newRow("empty") << true << "ANNA"
                           << "DEPT" << u << ""
                           << "UPDATE not granted"
                           << "UPDATE not granted";
    // The cell looks and reads aloud like one that is merely empty; the tooltip is what tells a
    // right that cannot exist on a table from one not granted.
    QTest::newRow("not for this kind") << true << "ANNA"
                                       << "DEPT" << x << ""
                                       << "EXECUTE not granted"
                                       << "EXECUTE does not apply to a table";
    QTest::newRow("by relation, through a role")
        << false << "ANNA"
        << "EMP" << u << "u|grey"
        << "UPDATE on some columns through role HR_CLERK, when connected with it"
        << "UPDATE (DEPT_NO, SALARY) through role HR_CLERK, when connected with it, granted by SYSDBA";
    QTest::newRow("by relation, through PUBLIC") << false << "BOB"
                                                 << "EMP" << s << "S|grey"
                                                 << "SELECT through PUBLIC"
                                                 << "SELECT through PUBLIC, granted by SYSDBA";
    // The same grant that ANNA's cell shows in grey is the role's own here, so it is not grey and
    // the text says "granted".
    QTest::newRow("by relation, the role's own") << false << "HR_CLERK"
                                                 << "EMP" << u << "u"
                                                 << "UPDATE granted on some columns"
                                                 << "UPDATE (DEPT_NO, SALARY), granted by SYSDBA";
    QTest::newRow("by relation, grant option") << false << "ANNA"
                                               << "DEPT" << s << "S|u"
                                               << "SELECT granted with grant option"
                                               << "SELECT, granted by SYSDBA, with grant option";
}

void TestCells::cellsTellTheirRows()
{
    QFETCH(bool, byUser);
    QFETCH(QString, user);
    QFETCH(QString, object);
    QFETCH(int, flag);
    QFETCH(QString, look);
    QFETCH(QString, spoken);
    QFETCH(QString, tooltip);
    // Must come before place(): on Firebird 3 init() does not grant anything to GINA, DORA or LEO,
    // so there would be no such names to move to.
    if (forOtherEngines())
        QSKIP("not on this engine");
    w->connectAs();
    w->view(byUser);
    // The master list comes first: the user in one view, the object in the other. The view has to
    // be set beforehand, as it decides which list is which.
    w->place(byUser ? user : object, byUser ? object : user);
    // Read after place(), since it is the row the detail list now stands on.
    const int row = KelvaronForm->DetailQuery->recNo();
    QCOMPARE(looks(row, flag), look);
    QCOMPARE(data(row, flag, Qt::AccessibleTextRole).toString(), spoken);
    QCOMPARE(data(row, flag, Qt::ToolTipRole).toString(), tooltip);
    QCOMPARE(data(row, flag, Qt::AccessibleDescriptionRole).toString(), tooltip);
    // The field under the cell holds only the user's own letter: what a toggle acts on.
    const bool own = !look.isEmpty() && !look.contains(QStringLiteral("grey"));
    // Position flag - 1, because column 0 of the grid is the name while the text of flags() starts
    // with the first flag. For the look "u|grey" own is false, so the field must hold '-' although
    // the cell shows a letter; for "S|u" it must hold something else.
    QCOMPARE(flags().at(flag - 1) != QLatin1Char('-'), own);
}

// A detail row's tooltip lists every row behind it, REFERENCES included; the master's current
// user says which roles count when connected with them.
void TestCells::rowsTellEverythingBehindThem()
{
    w->connectAs();
    w->place(QStringLiteral("ANNA"), QStringLiteral("EMP"));
    const int row = KelvaronForm->DetailQuery->recNo();
    // The order is part of the expectation: the user's own rows, then PUBLIC's, then those of
    // roles by role name. REFERENCES has no flag column, so this tooltip is where ANNA's grant on
    // ID can be seen.
    QCOMPARE(
        data(row, 0, Qt::ToolTipRole).toString(),
        QStringLiteral("table EMP\n"
                       "REFERENCES (ID), granted by SYSDBA\n"
                       "SELECT through PUBLIC, granted by SYSDBA\n"
                       "INSERT through role EVERYONE, when connected with it, granted by SYSDBA\n"
                       "UPDATE (DEPT_NO, SALARY) through role HR_CLERK, when connected with it, granted by SYSDBA"));
    QCOMPARE(data(row, 0, Qt::AccessibleDescriptionRole), data(row, 0, Qt::ToolTipRole));
    QAbstractItemModel *master = KelvaronForm->MasterGrid->model();
    // EVERYONE is listed as a role of ANNA's although she has it through PUBLIC. These lines name
    // the roles and when they count, and leave the rights themselves to the detail rows.
    QCOMPARE(master->data(master->index(KelvaronForm->MasterQuery->recNo(), 0), Qt::ToolTipRole).toString(),
             QStringLiteral("user or role ANNA\nmember of role EVERYONE: its rights count when connected with it\n"
                            "member of role HR_CLERK: its rights count when connected with it"));

    w->view(false);
    w->place(QStringLiteral("DEPT"), QStringLiteral("DAN"));
    // DAN is a member of EVERYONE too, but that role holds nothing on DEPT, so the text stops at
    // his own row. Memberships other than RDB$ADMIN are not listed on a detail row.
    QCOMPARE(data(KelvaronForm->DetailQuery->recNo(), 0, Qt::ToolTipRole).toString(),
             QStringLiteral("user or role DAN\nDELETE, granted by BOSS, who no longer holds it"));
}

// Which roles count when connected with them, as the rows of the lists say: a user's roles
// only, never a role's; RDB$ADMIN, which holds no rows, on a member's row in either view.
void TestCells::listRowsNameTheRolesThatCount_data()
{
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("ofDetail"); // the detail's current row, else the master's
    QTest::addColumn<QString>("other"); // the row of that list, when not its current one
    QTest::addColumn<QString>("tooltip");
    // Shared by the rows where the membership is held without the admin option. IRIS, who has that
    // option, gets a differently worded line and so spells hers out.
    const QString admin = QStringLiteral("member of RDB$ADMIN: when connected with it, every right on the database, "
                                         "as SYSDBA");
    // Firebird 3 still lists SENIOR's members, but has no line about HR_CLERK, whose rights would
    // not reach it. DORA is missing because init() grants her the role on 4 and later only.
    QTest::newRow("Firebird 3: a role granted a role") << true << "SENIOR"
                                                       << "EMP" << false << ""
                                                       << "role SENIOR\nmembers: CHIEF, ELLA";
    QTest::newRow("Firebird 3: a role granted a role, its row") << true << "SENIOR"
                                                                << "EMP" << true << ""
                                                                << "table EMP\nno rights";
    QTest::newRow("Firebird 4 on: a role granted a role")
        << true << "SENIOR"
        << "EMP" << false << ""
        << "role SENIOR\nmembers: CHIEF, DORA, ELLA\nholds role HR_CLERK: its rights count when connected with SENIOR";
    QTest::newRow("Firebird 4 on: a role granted a role, its row")
        << true << "SENIOR"
        << "EMP" << true << ""
        << "table EMP\nUPDATE (DEPT_NO, SALARY) through role HR_CLERK, when connected with SENIOR, granted by SYSDBA";
    const QString everyone = QStringLiteral("member of role EVERYONE: its rights count when connected with it");
    // The role that holds the rights is named, with the way to it. SENIOR, which has no privileges
    // of its own, gets no separate line.
    QTest::newRow("Firebird 4 on: a member of a role granted a role")
        << true << "ELLA"
        << "EMP" << false << ""
        << "user or role ELLA\n" + everyone
               + "\nrole HR_CLERK, part of role SENIOR: its rights count when connected with SENIOR";
    QTest::newRow("Firebird 4 on: a default role")
        << true << "GINA"
        << "EMP" << false << ""
        << "user or role GINA\n" + everyone + "\nmember of default role HR_CLERK: its rights count at every connection";
    // USER_MANAGEMENT is expected first although ALTER ROLE named it second. Comparing by
    // character code gives the same order, since R comes before the underscore.
    QTest::newRow("Firebird 4 on: a role's system privileges")
        << true << "AUDITOR"
        << "DEPT" << false << ""
        << "role AUDITOR\nno members\nsystem privileges: USER_MANAGEMENT, USE_GBAK_UTILITY";
    QTest::newRow("Firebird 4 on: a role a default role holds by default")
        << true << "LEO"
        << "EMP" << false << ""
        << "user or role LEO\n" + everyone
               + "\nrole HR_CLERK, part of default role LEAD: its rights count at every connection";
    QTest::newRow("a member of RDB$ADMIN")
        << true << "INTERN"
        << "DEPT" << false << ""
        << "user or role INTERN\n" + admin + "\nmember of role EVERYONE: its rights count when connected with it";
    // ANNA is current and INTERN is looked at from there. His RDB$ADMIN line stays, but the one
    // about EVERYONE, which he has as current user in the row above, is not shown.
    QTest::newRow("a member of RDB$ADMIN, not the current user") << true << "ANNA"
                                                                 << "DEPT" << false << "INTERN"
                                                                 << "user or role INTERN\n" + admin;
    // "no rights" means no rows on DEPT, and it stands beside the RDB$ADMIN line because that
    // membership gives every right without leaving a row to list.
    QTest::newRow("by relation, a member of RDB$ADMIN") << false << "DEPT"
                                                        << "INTERN" << true << ""
                                                        << "user or role INTERN\n" + admin + "\nno rights";
    // RDB$ADMIN comes ahead of the other roles, which follow by name.
    QTest::newRow("with the admin option, beside other roles")
        << true << "IRIS"
        << "DEPT" << false << ""
        << "user or role IRIS\nmember of RDB$ADMIN with the admin option: when connected with it, every right on the "
           "database, as SYSDBA\nmember of role EVERYONE: its rights count when connected with it\nmember of role "
           "HR_CLERK: its rights count when connected with it";
}

void TestCells::listRowsNameTheRolesThatCount()
{
    QFETCH(bool, byUser);
    QFETCH(QString, master);
    QFETCH(QString, detail);
    QFETCH(bool, ofDetail);
    QFETCH(QString, other);
    QFETCH(QString, tooltip);
    if (forOtherEngines())
        QSKIP("not on this engine");
    w->connectAs();
    w->view(byUser);
    w->place(master, detail);
    platform::DataSet *list = ofDetail ? KelvaronForm->DetailQuery : KelvaronForm->MasterQuery;
    // rowOf() finds the other row without making it the current one. Moving to it would defeat the
    // case, since a current user's tooltip has more lines.
    const int row = other.isEmpty() ? list->recNo() : list->rowOf(other);
    // Stops a name that is not in the list here, before a negative row makes an invalid index and
    // a confusing comparison of empty texts.
    QVERIFY(row >= 0);
    QAbstractItemModel *model = (ofDetail ? KelvaronForm->DetailGrid : KelvaronForm->MasterGrid)->model();
    const QModelIndex index = model->index(row, 0);
    QCOMPARE(model->data(index, Qt::ToolTipRole).toString(), tooltip);
    QCOMPARE(model->data(index, Qt::AccessibleDescriptionRole).toString(), tooltip);
}

// A greyed cell asks for the user's own right, as an empty one does; the menu item is not
// checked on it.
void TestCells::greyedCellsToggleTheUsersOwnRight_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("lookAfter");
    // The letter after it is the same S, but no longer grey: ANNA now has a row of her own, and
    // that takes the place of PUBLIC's in the cell.
    QTest::newRow("through PUBLIC") << int(Qt::Key_S) << "GRANT SELECT ON EMP TO ANNA"
                                    << "S";
    // The cell showed a small u for two columns, yet the statement has no column list. What is
    // asked for is the whole right, so the letter turns into a capital U.
    QTest::newRow("through a role, columns") << int(Qt::Key_U) << "GRANT UPDATE ON EMP TO ANNA"
                                             << "U";
}

void TestCells::greyedCellsToggleTheUsersOwnRight()
{
    QFETCH(int, key);
    QFETCH(QString, statement);
    QFETCH(QString, lookAfter);
    w->connectAs();
    w->place(QStringLiteral("ANNA"), QStringLiteral("EMP"));
    // Any key other than S is taken for UPDATE, so a data row with a third key needs a further
    // case here.
    const int column = key == Qt::Key_S ? int(catalogue::Flag::Select) : int(catalogue::Flag::Update);
    // The menu handler and the key both act on the selected cell's column or row, so the cell is
    // chosen before either is used.
    KelvaronForm->DetailGrid->setSelectedIndex(column);
    QVERIFY(platform::dispatch([] { KelvaronForm->PrivilegeMenuPopup(); }));
    // A tick would say that the user holds the right and that choosing the item takes it away. The
    // cell shows a letter, but none of ANNA's own, so the item has to be unticked.
    QVERIFY(!KelvaronForm->PrivilegeItem->isChecked());
    w->key(key);
    // One statement, and a GRANT: taking the grey letter for a held right would have sent a REVOKE
    // instead. It also shows that opening the menu sent nothing.
    QCOMPARE(w->statements(), QStringList{statement});
    // The current row is asked for again, since the command may have changed the list and with it
    // the row's number.
    QCOMPARE(looks(KelvaronForm->DetailQuery->recNo(), column), lookAfter);
}

// Off, the greyed letters go and the cells read as not granted; on again, they come back.
void TestCells::greyedLettersCanBeHidden()
{
    w->connectAs();
    QVERIFY(KelvaronForm->ThroughItem->isCheckable());
    QVERIFY(KelvaronForm->ThroughItem->isChecked());
    QCOMPARE(KelvaronForm->EditMenu->actions().last(), KelvaronForm->ThroughItem);
    w->place(QStringLiteral("ANNA"), QStringLiteral("EMP"));
    const int row = KelvaronForm->DetailQuery->recNo();
    const int s = int(catalogue::Flag::Select);
    // Taken just before the trigger, so that the count below measures the menu item alone and not
    // the refreshes caused by connecting and placing.
    const int refreshes = KelvaronForm->DetailGrid->gridModel()->refreshCount();
    KelvaronForm->ThroughItem->trigger();
    QVERIFY(!KelvaronForm->showThrough());
    // The grid is told to draw its cells again.
    QCOMPARE(KelvaronForm->DetailGrid->gridModel()->refreshCount(), refreshes + 1);
    // The same row number as before the trigger: nothing has moved the list in between, so the
    // letter is gone because of the setting.
    QCOMPARE(looks(row, s), QString());
    QCOMPARE(data(row, s, Qt::AccessibleTextRole).toString(), QStringLiteral("SELECT not granted"));
    // The user's own letters stay as they are.
    w->place(QStringLiteral("ANNA"), QStringLiteral("DEPT"));
    QCOMPARE(looks(KelvaronForm->DetailQuery->recNo(), s), QStringLiteral("S|u"));
    // Switched on again while DEPT is current, so the grey S on EMP below also shows that the
    // setting holds for the rows moved to afterwards.
    KelvaronForm->ThroughItem->trigger();
    w->place(QStringLiteral("ANNA"), QStringLiteral("EMP"));
    QCOMPARE(looks(KelvaronForm->DetailQuery->recNo(), s), QStringLiteral("S|grey"));
    // Showing or hiding the letters is a matter of display alone, and neither switch may send the
    // server anything.
    QVERIFY(w->statements().isEmpty());
}

// Supplies main() with an application object, which the widgets need. The moc include after it
// belongs here because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCells)
#include "test_cells.moc"
