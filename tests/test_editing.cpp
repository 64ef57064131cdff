// Editing through the real window: GRANT and REVOKE, toggling one privilege by double-click,
// menu and shortcut, the edit menu and the relation-wide commands. Every command is checked
// against what the server then holds, not only against the statements sent.

#include "forms/PrivEdit.h"
#include "support/Support.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <memory>

using testing::cellCentre;
using testing::current;
using testing::flags;
using testing::moveTo;

namespace {

// Works on the row where DetailQuery stands, so callers move there with moveTo first. The column
// is a DetailGrid index: 0 is the name, 1 to 5 are SELECT, UPDATE, INSERT, DELETE and EXECUTE, the
// same order as the five characters of flags().
void doubleClickCell(int column)
{
    platform::DataGrid *grid = KelvaronForm->DetailGrid;
    const QPoint at = cellCentre(grid, KelvaronForm->DetailQuery->recNo(), column);
    // A plain click comes first, as with a real mouse, so the cell is already current when the
    // double-click arrives.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Counts the key presses that reach a control after the window's preview.
class KeySpy : public QObject
{
public:
    // The filter has no parent and is declared on the stack in the tests; QObject's destructor
    // takes it off the widget again.
    explicit KeySpy(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    // Returns false on each path, so the control handles its events as if the spy were not there.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        switch (static_cast<QKeyEvent *>(e)->key()) {
        // QTest::keyClick sends a press of its own for each modifier. Ctrl+S arrives as
        // Key_Control and then Key_S, so without these cases one passed shortcut would count as 2.
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            break;
        default:
            ++count;
        }
        return false;
    }
};

} // namespace

// Qt Test runs init before and cleanup after each test, and once around each data row. A slot
// ending in _data supplies the rows for the test of the same name.
class TestEditing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void toggleTwiceReturnsToStart();
    void columnRule_data();
    void columnRule();
    void doubleClickOutsideDataCellsActsOnCurrentCell();
    void privilegeMenu();
    void rightClickChoosesTheMenu();
    void editMenuEnabling_data();
    void editMenuEnabling();
    void shortcuts_data();
    void shortcuts();
    void shortcutModifierVariantsPassOn_data();
    void shortcutModifierVariantsPassOn();
    void relationWideCommands();
    void lowerCaseGranteeInBothModes();
    void aUserNamedLikeARole();
    void failedGrantSaysReadOnlyAndReReads();
    void revokeLeavesOthersRowsToAnAdministrator();
    void nothingWithoutConnection();

private:
    // Set by init and dropped by cleanup; a test body can count on it being there, but not
    // connected, since each test calls connectAs itself when it needs a login.
    std::unique_ptr<testing::Window> w;
};

void TestEditing::init()
{
    // Tests change grants and yet expect the same starting rights, such as ALICE with SELECT on
    // CUSTOMER, so each one gets its own window and database set-up.
    w = std::make_unique<testing::Window>(testing::fixture(), QStringLiteral("edit.fdb"));
}

void TestEditing::cleanup()
{
    // Destroy the window here rather than leave it to the next init: make_unique builds the new
    // object before the assignment frees the old one, so two windows would exist at once.
    w.reset();
}

// FRED starts with SELECT and DELETE on CUSTOMER. The flags go from S--D- to SU-D- and back, and
// the server's list must end where it began.
void TestEditing::toggleTwiceReturnsToStart()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    const int row = KelvaronForm->DetailQuery->recNo();
    // Reads the privileges through the database itself, so a statement that was logged but had no
    // effect still fails the test.
    testing::Check check(w->db);
    doubleClickCell(2);
    QCOMPARE(w->statements(), QStringList{"GRANT UPDATE ON CUSTOMER TO FRED"});
    QVERIFY(check.holds(QStringLiteral("FRED"), QStringLiteral("CUSTOMER"), QLatin1Char('U')));
    QCOMPARE(flags(), QStringLiteral("SU-D-"));
    QCOMPARE(KelvaronForm->DetailQuery->recNo(), row); // the re-read keeps the row
    QCOMPARE(KelvaronForm->DetailGrid->currentIndex().column(), 2);
    // The second toggle finds its row through recNo() again, so it depends on the re-read having
    // kept the position.
    doubleClickCell(2);
    QCOMPARE(w->statements().last(), QStringLiteral("REVOKE UPDATE ON CUSTOMER FROM FRED"));
    QCOMPARE(check.privileges(QStringLiteral("FRED")), QStringList({"CUSTOMER:SD", "GET_ONE:X", "V_ORDERS:S"}));
    QCOMPARE(flags(), QStringLiteral("S--D-"));
    QVERIFY(w->ui().boxes.isEmpty());
}

// The rule under test: SELECT, UPDATE, INSERT and DELETE apply to tables and views, EXECUTE
// applies to procedures, and the name column toggles nothing.
void TestEditing::columnRule_data()
{
    QTest::addColumn<QString>("relation");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("statement"); // empty: nothing is sent
    QTest::newRow("name column") << "CUSTOMER" << 0 << "";
    QTest::newRow("select on a table") << "CUSTOMER" << 1 << "GRANT SELECT ON CUSTOMER TO ALICE";
    QTest::newRow("delete on a view") << "V_ORDERS" << 4 << "GRANT DELETE ON V_ORDERS TO ALICE";
    QTest::newRow("execute on a table") << "CUSTOMER" << 5 << "";
    QTest::newRow("select on a procedure") << "GET_ONE" << 1 << "";
    QTest::newRow("update on a procedure") << "GET_ONE" << 2 << "";
    QTest::newRow("execute on a procedure") << "GET_ONE" << 5 << "GRANT EXECUTE ON PROCEDURE GET_ONE TO ALICE";
}

// The same rule for the double-click, the privilege menu and the shortcuts.
void TestEditing::columnRule()
{
    // Each row runs the same toggle by up to three routes, and each route has to start from the
    // same rights. That is why the first two are undone before the next begins.
    QFETCH(QString, relation);
    QFETCH(int, column);
    QFETCH(QString, statement);
    w->connectAs();
    moveTo(KelvaronForm->DetailQuery, relation);
    if (relation == QLatin1String("CUSTOMER") && column == 1) {
        // ALICE holds SELECT on CUSTOMER: the first toggle revokes it.
        statement = QStringLiteral("REVOKE SELECT ON CUSTOMER FROM ALICE");
    }
    // An empty statement has to become an empty list. A list holding one empty string has size 1
    // and would not equal the empty log.
    const QStringList expected = statement.isEmpty() ? QStringList() : QStringList{statement};

    doubleClickCell(column);
    QCOMPARE(w->statements(), expected);
    w->statements().clear();
    // With GET_ONE and column 5 the first double-click grants EXECUTE and this one revokes it, so
    // the menu below can expect the same GRANT again.
    if (!statement.isEmpty())
        doubleClickCell(column); // back to the start

    // Column 0 stands for no privilege, so it has neither a menu item nor a key to try.
    if (column > 0) {
        w->statements().clear();
        // Names the item that the test window picks when a menu opens. It stays set for later
        // popups, which the undo below relies on.
        w->ui().menuChoice = QStringLiteral("PrivilegeItem");
        // The popup call gets no useful position, so the current cell has to name the privilege.
        KelvaronForm->DetailGrid->setCurrentIndex(
            KelvaronForm->DetailGrid->model()->index(KelvaronForm->DetailQuery->recNo(), column));
        KelvaronForm->popupGridMenu(KelvaronForm->DetailGrid, {});
        QCOMPARE(w->statements(), expected);
        QCOMPARE(KelvaronForm->PrivilegeItem->isEnabled(), !statement.isEmpty());
        if (!statement.isEmpty())
            KelvaronForm->popupGridMenu(KelvaronForm->DetailGrid, {});

        w->statements().clear();
        // Indexed by grid column: 1 gives S, 2 gives U, up to 5 for X. Entry 0 just fills the gap,
        // as column is above 0 here.
        const Qt::Key keys[] = {Qt::Key_unknown, Qt::Key_S, Qt::Key_U, Qt::Key_I, Qt::Key_D, Qt::Key_X};
        KelvaronForm->MasterGrid->setFocus(); // the focused control plays no part
        QTest::keyClick(KelvaronForm->MasterGrid, keys[column], Qt::ControlModifier);
        // This toggle is left standing, because the next data row starts with a new window.
        QCOMPARE(w->statements(), expected);
    }
    QVERIFY(w->ui().boxes.isEmpty());
}

// ALICE holds nothing on PARTS and only SELECT on CUSTOMER, so both double-clicks in the INSERT
// column must grant.
void TestEditing::doubleClickOutsideDataCellsActsOnCurrentCell()
{
    w->connectAs();
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("PARTS"));
    platform::DataGrid *grid = KelvaronForm->DetailGrid;
    // Makes the INSERT cell of PARTS current, which gives the double-click in the empty area a
    // cell to act on.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, KelvaronForm->DetailQuery->recNo(), 3));
    // Below the last row.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(40, grid->viewport()->height() - 3));
    QCOMPARE(w->statements(), QStringList{"GRANT INSERT ON PARTS TO ALICE"});
    // On the indicator beside another row: its press makes that row current, column kept.
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    // The visit to CUSTOMER just fetches its row number. The query then returns to PARTS, so that
    // the press on the indicator really has to change the row.
    const int customer = KelvaronForm->DetailQuery->recNo();
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("PARTS"));
    QHeaderView *indicator = grid->verticalHeader();
    // The centre of the row header beside CUSTOMER: half the header's width across, and the
    // section's top plus half its height down.
    const QPoint beside(indicator->width() / 2,
                        indicator->sectionViewportPosition(customer) + indicator->sectionSize(customer) / 2);
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, beside);
    QTest::mouseDClick(indicator->viewport(), Qt::LeftButton, {}, beside);
    QCOMPARE(w->statements().last(), QStringLiteral("GRANT INSERT ON CUSTOMER TO ALICE"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("CUSTOMER"));
    QCOMPARE(grid->currentIndex().column(), 3);
    // The server's final list shows both grants: CUSTOMER went from S to SI, and PARTS is new with
    // I.
    QCOMPARE(testing::Check(w->db).privileges(QStringLiteral("ALICE")),
             QStringList({"ADD_ONE:X", "CUSTOMER:SI", "ORDERS:SUID", "PARTS:I"}));
}

// No menuChoice is set, so the menus open without running a command and the rights stay put. Text
// follows the column, enabling follows the kind of relation, and the check mark follows what FRED
// holds.
void TestEditing::privilegeMenu()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("GET_ONE"));
    platform::DataGrid *grid = KelvaronForm->DetailGrid;
    const int row = KelvaronForm->DetailQuery->recNo();
    // Column 1 on a procedure: the item still reads SELECT but is disabled, since a procedure
    // takes EXECUTE alone.
    grid->setCurrentIndex(grid->model()->index(row, 1));
    KelvaronForm->popupGridMenu(grid, {});
    QCOMPARE(w->ui().menusShown, QStringList{"PrivilegeMenu"});
    QCOMPARE(KelvaronForm->PrivilegeItem->text(), QStringLiteral("SELECT"));
    QVERIFY(!KelvaronForm->PrivilegeItem->isEnabled());
    QVERIFY(!KelvaronForm->PrivilegeItem->isChecked());
    // FRED holds EXECUTE on GET_ONE, so the item is both enabled and checked.
    grid->setCurrentIndex(grid->model()->index(row, 5));
    KelvaronForm->popupGridMenu(grid, {});
    QCOMPARE(KelvaronForm->PrivilegeItem->text(), QStringLiteral("EXECUTE"));
    QVERIFY(KelvaronForm->PrivilegeItem->isEnabled());
    QVERIFY(KelvaronForm->PrivilegeItem->isChecked());
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    // The third combination: UPDATE is possible on a table, but FRED holds just SELECT and DELETE
    // there, so the item is enabled and unchecked.
    grid->setCurrentIndex(grid->model()->index(KelvaronForm->DetailQuery->recNo(), 2));
    KelvaronForm->popupGridMenu(grid, {});
    QCOMPARE(KelvaronForm->PrivilegeItem->text(), QStringLiteral("UPDATE"));
    QVERIFY(KelvaronForm->PrivilegeItem->isEnabled());
    QVERIFY(!KelvaronForm->PrivilegeItem->isChecked());
}

// The press alone has to move the current cell and swap the grid's popupMenu, because the context
// menu event that follows opens whichever menu is set by then.
void TestEditing::rightClickChoosesTheMenu()
{
    w->connectAs();
    platform::DataGrid *grid = KelvaronForm->DetailGrid;
    QCOMPARE(grid->popupMenu, KelvaronForm->EditMenu);
    const QPoint flagCell = cellCentre(grid, 1, 4);
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, flagCell);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 4));
    QCOMPARE(grid->popupMenu, KelvaronForm->PrivilegeMenu);
    // A press sent to a widget by QTest brings no context menu event with it, so the test builds
    // and sends one at the same point.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, flagCell, grid->viewport()->mapToGlobal(flagCell));
    QApplication::sendEvent(grid->viewport(), &menuEvent);
    QCOMPARE(w->ui().menusShown, QStringList{"PrivilegeMenu"});
    QCOMPARE(KelvaronForm->PrivilegeItem->text(), QStringLiteral("DELETE"));

    // A press on a name has to switch back to EditMenu. The previous step left PrivilegeMenu in
    // place, so a swap that works in one direction only would show here.
    const QPoint nameCell = cellCentre(grid, 2, 0);
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, nameCell);
    QCOMPARE(grid->popupMenu, KelvaronForm->EditMenu);
    QContextMenuEvent nameEvent(QContextMenuEvent::Mouse, nameCell, grid->viewport()->mapToGlobal(nameCell));
    QApplication::sendEvent(grid->viewport(), &nameEvent);
    QCOMPARE(w->ui().menusShown.last(), QStringLiteral("EditMenu"));
    // The edit menu serves both grids, so the form has to remember which one opened it.
    QCOMPARE(KelvaronForm->editMenuInvoker(), grid);
}

// userWide is true where the clicked grid lists users: the master by user, the detail by relation.
// allCopy also needs that grid to be the master, which leaves a single true row.
void TestEditing::editMenuEnabling_data()
{
    QTest::addColumn<bool>("byRelation");
    QTest::addColumn<bool>("onMaster");
    QTest::addColumn<bool>("allCopy");
    QTest::addColumn<bool>("userWide");
    QTest::newRow("by user, users list") << false << true << true << true;
    QTest::newRow("by user, relation name") << false << false << false << false;
    QTest::newRow("by relation, relations list") << true << true << false << false;
    QTest::newRow("by relation, user name") << true << false << false << true;
}

void TestEditing::editMenuEnabling()
{
    QFETCH(bool, byRelation);
    QFETCH(bool, onMaster);
    QFETCH(bool, allCopy);
    QFETCH(bool, userWide);
    w->connectAs();
    // The window starts in by-user mode, so that case needs no click.
    if (byRelation)
        KelvaronForm->ByTableRadio->click();
    KelvaronForm->popupGridMenu(onMaster ? KelvaronForm->MasterGrid : KelvaronForm->DetailGrid, {});
    QCOMPARE(w->ui().menusShown, QStringList{"EditMenu"});
    QCOMPARE(KelvaronForm->AllCopyItem->isEnabled(), allCopy);
    QCOMPARE(KelvaronForm->RemoveItem->isEnabled(), userWide);
    QCOMPARE(KelvaronForm->RenameItem->isEnabled(), userWide);
    QCOMPARE(KelvaronForm->CopyNewAllItem->isEnabled(), userWide);
    // These items stay enabled in all four combinations of mode and grid.
    for (QAction *item : {KelvaronForm->GrantAllItem, KelvaronForm->RevokeAllItem, KelvaronForm->UserCopyItem,
                          KelvaronForm->TableCopyItem, KelvaronForm->AddNewItem, KelvaronForm->CopyNewItem})
        QVERIFY(item->isEnabled());
}

// The last column is the whole set of letters held afterwards, not the change: Ctrl+U on CUSTOMER
// adds U to the held S and gives SU, while Ctrl+D on ORDERS takes D from SUID and gives SUI.
void TestEditing::shortcuts_data()
{
    QTest::addColumn<QString>("relation");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("held"); // what ALICE then holds on the relation
    QTest::newRow("Ctrl+S revokes held select")
        << "CUSTOMER" << int(Qt::Key_S) << QStringList{"REVOKE SELECT ON CUSTOMER FROM ALICE"} << "";
    QTest::newRow("Ctrl+U grants") << "CUSTOMER" << int(Qt::Key_U) << QStringList{"GRANT UPDATE ON CUSTOMER TO ALICE"}
                                   << "SU";
    QTest::newRow("Ctrl+I") << "PARTS" << int(Qt::Key_I) << QStringList{"GRANT INSERT ON PARTS TO ALICE"} << "I";
    QTest::newRow("Ctrl+D") << "ORDERS" << int(Qt::Key_D) << QStringList{"REVOKE DELETE ON ORDERS FROM ALICE"} << "SUI";
    // A key that does not fit the relation sends nothing and leaves S as it was, but the test
    // still expects it to be consumed and the display re-read.
    QTest::newRow("Ctrl+X on a table: nothing") << "CUSTOMER" << int(Qt::Key_X) << QStringList{} << "S";
    QTest::newRow("Ctrl+X on a procedure")
        << "ADD_ONE" << int(Qt::Key_X) << QStringList{"REVOKE EXECUTE ON PROCEDURE ADD_ONE FROM ALICE"} << "";
    QTest::newRow("Ctrl+S on a procedure: nothing") << "ADD_ONE" << int(Qt::Key_S) << QStringList{} << "X";
    QTest::newRow("Ctrl+G") << "PARTS" << int(Qt::Key_G) << QStringList{"GRANT ALL ON PARTS TO ALICE"} << "SUID";
    // On a procedure the grant-all key turns into GRANT EXECUTE, where a table gets GRANT ALL.
    QTest::newRow("Ctrl+G on a procedure")
        << "GET_ONE" << int(Qt::Key_G) << QStringList{"GRANT EXECUTE ON PROCEDURE GET_ONE TO ALICE"} << "X";
    QTest::newRow("Ctrl+R") << "ORDERS" << int(Qt::Key_R) << QStringList{"REVOKE ALL ON ORDERS FROM ALICE"} << "";
}

// Compares three views after one key: the statements sent, the flags on display and the rights on
// the server.
void TestEditing::shortcuts()
{
    QFETCH(QString, relation);
    QFETCH(int, key);
    QFETCH(QStringList, statements);
    QFETCH(QString, held);
    w->connectAs();
    moveTo(KelvaronForm->DetailQuery, relation);
    // Focus sits on the other grid, to show that the shortcut acts on the current detail row
    // wherever the focus is.
    KelvaronForm->MasterGrid->setFocus();
    KeySpy reached(KelvaronForm->MasterGrid);
    // Taken before the key, because a later value is the proof of a fresh read. The test asks for
    // an increase and not for an exact number of reads.
    const quint64 reads = KelvaronForm->PrivQuery->generation();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(w->statements(), statements);
    QCOMPARE(reached.count, 0); // consumed
    QVERIFY(KelvaronForm->PrivQuery->generation() > reads); // the display was re-read
    QCOMPARE(KelvaronForm->DetailQuery->field(0)->asString(), relation);
    QString shown;
    // Drops the placeholders so the display can be compared with held: SU--- becomes SU.
    for (QChar c : flags())
        if (c != QLatin1Char('-'))
            shown += c;
    QCOMPARE(shown, held);
    testing::Check check(w->db);
    QString server;
    // Probes the five codes in the order the flags use, so that both strings can be compared with
    // held directly.
    for (QChar code : QStringLiteral("SUIDX"))
        if (check.holds(QStringLiteral("ALICE"), relation, code))
            server += code;
    QCOMPARE(server, held);
    QVERIFY(w->ui().boxes.isEmpty());
}

// Each row is a near miss: a command letter with an extra, a different or no modifier, or Ctrl
// with a letter that has no command.
void TestEditing::shortcutModifierVariantsPassOn_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+Shift+S") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Alt+S") << int(Qt::Key_S) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+Alt+S") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier);
    QTest::newRow("S alone") << int(Qt::Key_S) << int(Qt::NoModifier);
}

void TestEditing::shortcutModifierVariantsPassOn()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    w->connectAs();
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    // Here the keys go to the combo box, a control outside the two grids.
    KelvaronForm->DBCombo->setFocus();
    KeySpy reached(KelvaronForm->DBCombo);
    QTest::keyClick(KelvaronForm->DBCombo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(w->statements().isEmpty());
    // Exactly one press must arrive. For Ctrl+Alt+S the two modifier presses are left out by the
    // spy, so S alone is counted.
    QCOMPARE(reached.count, 1);
    QCOMPARE(testing::Check(w->db).privileges(QStringLiteral("ALICE")),
             QStringList({"ADD_ONE:X", "CUSTOMER:S", "ORDERS:SUID"}));
}

// The menu opens on the users list, yet the command takes its relation from the current detail
// row, PARTS.
void TestEditing::relationWideCommands()
{
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("PARTS"));
    w->ui().menuChoice = QStringLiteral("GrantAllItem");
    KelvaronForm->popupGridMenu(KelvaronForm->MasterGrid, {});
    QCOMPARE(w->statements(), QStringList{"GRANT ALL ON PARTS TO FRED"});
    // ALL on a table fills the first four flags; EXECUTE stays empty.
    QCOMPARE(flags(), QStringLiteral("SUID-"));
    w->ui().menuChoice = QStringLiteral("RevokeAllItem");
    KelvaronForm->popupGridMenu(KelvaronForm->MasterGrid, {});
    QCOMPARE(w->statements().last(), QStringLiteral("REVOKE ALL ON PARTS FROM FRED"));
    QCOMPARE(flags(), QStringLiteral("-----"));
    // Revoking all where nothing is held sends nothing.
    KelvaronForm->popupGridMenu(KelvaronForm->MasterGrid, {});
    // The log still holds just the GRANT and the first REVOKE, although RevokeAllItem was chosen a
    // second time.
    QCOMPARE(w->statements().size(), 2);
    QVERIFY(w->ui().boxes.isEmpty());
    QCOMPARE(testing::Check(w->db).privileges(QStringLiteral("FRED")),
             QStringList({"CUSTOMER:SD", "GET_ONE:X", "V_ORDERS:S"}));
}

// A delimited lower-case grantee is reached as itself, never as its upper-case namesake.
void TestEditing::lowerCaseGranteeInBothModes()
{
    // Both names exist with different rights: FRED holds SELECT and DELETE on CUSTOMER, fred holds
    // SELECT on PARTS. A mix-up would show S--D- below instead of an empty row.
    w->connectAs();
    testing::Check check(w->db);
    KelvaronForm->ByTableRadio->click();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("CUSTOMER"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("fred"));
    QCOMPARE(flags(), QStringLiteral("-----"));
    doubleClickCell(4);
    // The quotes are needed because the server folds an undelimited name to upper case, which
    // would give the right to FRED.
    QCOMPARE(w->statements(), QStringList{"GRANT DELETE ON CUSTOMER TO \"fred\""});
    QCOMPARE(check.privileges(QStringLiteral("fred")), QStringList({"CUSTOMER:D", "PARTS:S"}));
    QCOMPARE(KelvaronForm->DetailQuery->field(0)->asString(), QStringLiteral("fred"));
    QCOMPARE(flags(), QStringLiteral("---D-"));

    KelvaronForm->ByUserRadio->click();
    // Changing the mode carries the grantee over from the detail list to the master list, lower
    // case included.
    QCOMPARE(KelvaronForm->MasterQuery->field(0)->asString(), QStringLiteral("fred"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("PARTS"));
    QCOMPARE(flags(), QStringLiteral("S----"));
    doubleClickCell(1);
    QCOMPARE(w->statements().last(), QStringLiteral("REVOKE SELECT ON PARTS FROM \"fred\""));
    QCOMPARE(check.privileges(QStringLiteral("fred")), QStringList{"CUSTOMER:D"});
    // The namesake's rights are the same as at the start, after one grant and one revoke for fred.
    QCOMPARE(check.privileges(QStringLiteral("FRED")), QStringList({"CUSTOMER:SD", "GET_ONE:X", "V_ORDERS:S"}));
    QVERIFY(w->ui().boxes.isEmpty());
}

// R2 is a role, and a user of that name holds SELECT: the revoke names the user, the role keeps
// its own right, and nothing is left for the server to warn about.
void TestEditing::aUserNamedLikeARole()
{
    // The role and both grants are made before the login, so the window's first read already
    // includes them.
    testing::Check check(w->db);
    check.execute(QStringLiteral("CREATE ROLE R2"));
    // The word USER is what separates this grantee from the role; the next grant omits it and goes
    // to the role.
    check.execute(QStringLiteral("GRANT SELECT ON PARTS TO USER R2"));
    check.execute(QStringLiteral("GRANT INSERT ON PARTS TO R2"));
    w->connectAs();
    w->place(QStringLiteral("R2"), QStringLiteral("PARTS"));
    QCOMPARE(flags(), QStringLiteral("S-I--"));
    w->key(Qt::Key_S);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("REVOKE SELECT ON PARTS FROM USER R2")});
    // Joins privilege and grantee type, so user and role rows can be told apart. TRIM removes the
    // padding of the fixed-width privilege column. One row may remain, the role's INSERT; a
    // surviving user row would add a second.
    QCOMPARE(check.rows(QStringLiteral("SELECT TRIM(RDB$PRIVILEGE) || RDB$USER_TYPE FROM RDB$USER_PRIVILEGES "
                                       "WHERE RDB$USER = 'R2' AND RDB$RELATION_NAME = 'PARTS'")),
             QStringList{QStringLiteral("I13")});
    QCOMPARE(flags(), QStringLiteral("--I--"));
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
}

// A refused grant has to end in one error box, a re-read and an unchanged server, so the grid does
// not go on showing a right that was not given.
void TestEditing::failedGrantSaysReadOnlyAndReReads()
{
    w->connectAs(QStringLiteral("ALICE")); // holds no grant option
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("ORDERS"));
    const quint64 reads = KelvaronForm->PrivQuery->generation();
    doubleClickCell(3);
    QCOMPARE(w->ui().boxes.size(), 1);
    QCOMPARE(w->ui().boxes[0].caption, QStringLiteral("Error"));
    // The server's reason stands below the kept message.
    QVERIFY2(w->ui().boxes[0].text.startsWith(QStringLiteral("ORDERS is read-only.\n\n")),
             qPrintable(w->ui().boxes[0].text));
    // Looks for a fragment of the server's text, so the rest of its wording may differ.
    QVERIFY2(w->ui().boxes[0].text.contains(QStringLiteral("no grant option")), qPrintable(w->ui().boxes[0].text));
    QCOMPARE(w->ui().boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(w->ui().boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(KelvaronForm->PrivQuery->generation() > reads);
    QVERIFY(!testing::Check(w->db).holds(QStringLiteral("FRED"), QStringLiteral("ORDERS"), QLatin1Char('I')));

    // Ctrl+G fails the same way, and the key is consumed.
    KeySpy reached(KelvaronForm->MasterGrid);
    // The relation-wide command must show its own box, the second in total, and must not hand the
    // key to the grid after failing.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(w->ui().boxes.size(), 2);
    QCOMPARE(reached.count, 0);
}

// A login that may not revoke what somebody else granted leaves those rows and says so.
void TestEditing::revokeLeavesOthersRowsToAnAdministrator()
{
    w->connectAs(QStringLiteral("ALICE")); // not the grantor of FRED's privileges
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    const quint64 reads = KelvaronForm->PrivQuery->generation();
    KelvaronForm->MasterGrid->setFocus();
    KeySpy reached(KelvaronForm->MasterGrid);
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_S, Qt::ControlModifier);
    // The revoke is held back before anything is sent, which is why an information box appears
    // here and not the error box of a refused statement.
    QVERIFY(w->statements().isEmpty());
    QCOMPARE(w->ui().boxes.size(), 1);
    QCOMPARE(w->ui().boxes[0].caption, QStringLiteral("Kelvaron"));
    QCOMPARE(w->ui().boxes[0].icon, QMessageBox::Information);
    // The tail has to name grantee, privilege, relation and grantor, so the reader knows whose
    // rows remain. The words before it are not pinned down.
    QVERIFY2(w->ui().boxes[0].text.endsWith(QStringLiteral("FRED SELECT on CUSTOMER (granted by SYSDBA).")),
             qPrintable(w->ui().boxes[0].text));
    QVERIFY(KelvaronForm->PrivQuery->generation() > reads);
    QCOMPARE(reached.count, 0);
    QVERIFY(testing::Check(w->db).holds(QStringLiteral("FRED"), QStringLiteral("CUSTOMER"), QLatin1Char('S')));
    // The window stays usable.
    KelvaronForm->MasterQuery->next();
    // After moving to the next user the detail list is still on CUSTOMER, so the withheld revoke
    // has not broken the link between the two lists.
    QCOMPARE(KelvaronForm->DetailQuery->field(0)->asString(), QStringLiteral("CUSTOMER"));
}

// The one test that does not log in. Double-click, both menus and a shortcut each have to do
// nothing and raise no box.
void TestEditing::nothingWithoutConnection()
{
    KelvaronForm->DetailGrid->setCurrentIndex({});
    QTest::mouseDClick(KelvaronForm->DetailGrid->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    KelvaronForm->popupGridMenu(KelvaronForm->MasterGrid, {});
    // The privilege menu is set by hand, since there is no data cell to right-click, and EditMenu
    // is put back afterwards.
    KelvaronForm->DetailGrid->popupMenu = KelvaronForm->PrivilegeMenu;
    KelvaronForm->popupGridMenu(KelvaronForm->DetailGrid, {});
    KelvaronForm->DetailGrid->popupMenu = KelvaronForm->EditMenu;
    KelvaronForm->MasterGrid->setFocus();
    KeySpy reached(KelvaronForm->MasterGrid);
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_G, Qt::ControlModifier);
    // Without a connection the key passes on to the grid. With one it is consumed, even where it
    // has nothing to do.
    QCOMPARE(reached.count, 1);
    QVERIFY(w->ui().menusShown.isEmpty());
    QVERIFY(w->ui().boxes.isEmpty());
    QVERIFY(w->statements().isEmpty());
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEditing)
#include "test_editing.moc"
