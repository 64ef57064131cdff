// Browsing through the real window: login and connection, the two view modes, master/detail
// synchronisation, the flags, grids and navigators, and type-to-jump.

#include "forms/CopyPriv.h"
#include "forms/DBLogin.h"
#include "forms/PrivEdit.h"
#include "platform/Errors.h"
#include "support/Support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <QToolButton>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testing::current;
using testing::flags;
using testing::moveTo;

namespace {

// Drives the real window with keys, clicks and direct calls, then compares what its datasets and
// grids show with fixed expectations or with the database, asked through a separate testing::Check
// connection. The window starts unconnected; connectWindow() or choose() opens an alias, moveTo()
// or input changes the current rows, and masterName(), detailName() and flags() read the outcome.
// Users and relations swap sides with the view mode, so tests that run in both modes go through
// userSet() and relationSet(). Dialogs are answered by the hook w->ui().onModal, and message boxes
// are collected in w->ui().boxes, where a test can require none or an exact one.
QString masterName()
{
    return current(KelvaronForm->MasterQuery);
}

// Gives a relation in the by-user view and a user in the by-relation view.
QString detailName()
{
    return current(KelvaronForm->DetailQuery);
}

// A listener on loopback that takes connections (the system completes them) and never says a
// word.
class SilentListener
{
public:
    // A step that fails ends the program through qFatal(), so a constructed object has a listening
    // socket and a known port. accept() is never called: connections stay in the queue of up to
    // about eight.
    SilentListener() : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // The zeroed sin_port asks the system for any free port, so the test cannot collide with
        // one in use. getsockname() writes the port that was picked back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_fd, 8) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("cannot listen on loopback");
        // The port is stored in network byte order; the bytes 0x1F 0x90, for example, become 8080.
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

// Column 0 is the name column, enough for tests that care only about the row; a test of the kept
// column passes its own.
void clickRow(platform::DataGrid *grid, int row, int column = 0)
{
    testing::clickCell(grid, row, column);
}

} // namespace

class TestBrowsing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loginDialog();
    void cancelledLogin();
    void refusedLogin();
    void successfulLogin();
    void anotherAliasClosesTheOldConnectionFirst();
    void reconnectingInByRelationMode();
    void modeSwitchKeepsUserAndRelation();
    void masterMoveKeepsDetailRow();
    void gridMovesDatasetOnce();
    void stepsReadOnlyWhatTheyNeed_data();
    void stepsReadOnlyWhatTheyNeed();
    void rereadKeepsRowsAndShowsTheServer_data();
    void rereadKeepsRowsAndShowsTheServer();
    void idleListsAreReadAgain();
    void isProcedureFollowsTheRelation();
    void procedureKnowledgeFollowsTheCatalogue_data();
    void procedureKnowledgeFollowsTheCatalogue();
    void lostConnection_data();
    void lostConnection();
    void silentServer();
    void flagsAgreeWithTheCatalogue();
    void pagesScrolledIntoViewShowTheServer();
    void typeToJump_data();
    void typeToJump();
    void typeToJumpInTheDetail();
    void lettersWithModifiersReachTheGrid();
    void tabStaysInsideAGrid();
    void navigatorsFollowTheirDataset();

private:
    // False leaves the view mode as it is and does not switch back to by-user.
    // reconnectingInByRelationMode() depends on that when it connects a second time.
    void connectWindow(bool byRelation = false);
    // Writes the alias file with TEST, ELSEWHERE and the aliases given, and starts the window
    // again so that its list shows them.
    void restartWith(const QString &moreAliases);
    void verifyNotConnected();

    std::unique_ptr<testing::Window> w;
};

void TestBrowsing::init()
{
    w = std::make_unique<testing::Window>(testing::fixture(), QStringLiteral("browse.fdb"));
    // Needed even with no extra alias, because it is what adds ELSEWHERE to the list next to TEST.
    restartWith({});
}

void TestBrowsing::cleanup()
{
    // Ends the old window before init() builds the next one; the assignment there would otherwise
    // let both exist for a moment.
    w.reset();
}

void TestBrowsing::connectWindow(bool byRelation)
{
    // The view is chosen before connecting, so the lists open directly with relations on the left
    // and no switch between loaded lists is involved.
    if (byRelation)
        KelvaronForm->ByTableRadio->setChecked(true);
    w->connectAs();
}

void TestBrowsing::restartWith(const QString &moreAliases)
{
    // TEST has to stay first, since loginDialog() picks index 0 and expects that alias. ELSEWHERE
    // must point to a database that does not exist: refusedLogin() needs the failure and looks for
    // "such.fdb" in its message. The extra aliases are appended after arg() has run, so a percent
    // sign in them is not taken for a place marker.
    w->sandbox.writeAliases(QStringLiteral("[TEST]\nTYPE=INTRBASE\nSERVER NAME=%1\n"
                                           "[ELSEWHERE]\nTYPE=INTRBASE\nSERVER NAME=%2\n")
                                .arg(w->db, w->sandbox.path(QStringLiteral("no/such.fdb")))
                            + moreAliases);
    w->restart();
}

// The state before any alias was chosen: no selection, nothing open, empty grids, navigators off.
void TestBrowsing::verifyNotConnected()
{
    // A failing check returns from this helper only. The failure is recorded, but the calling test
    // goes on with its next line.
    QVERIFY(!KelvaronForm->Database->connected());
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);
    for (platform::DataSet *set : {static_cast<platform::DataSet *>(KelvaronForm->MasterQuery),
                                   static_cast<platform::DataSet *>(KelvaronForm->DetailQuery),
                                   static_cast<platform::DataSet *>(KelvaronForm->PrivQuery)})
        QVERIFY2(!set->active(), qPrintable(set->objectName()));
    QCOMPARE(KelvaronForm->MasterGrid->model()->rowCount(), 0);
    QCOMPARE(KelvaronForm->DetailGrid->model()->rowCount(), 0);
    for (platform::Navigator *navigator : {KelvaronForm->MasterNavigator, KelvaronForm->DetailNavigator}) {
        for (auto b : {platform::Navigator::First, platform::Navigator::Prior, platform::Navigator::Next,
                       platform::Navigator::Last})
            QVERIFY(!navigator->button(b)->isEnabled());
    }
}

// Checks the fixed properties of the dialog first, then goes through two logins to see what the
// form keeps from one to the next.
void TestBrowsing::loginDialog()
{
    TLoginForm *login = LoginForm;
    QCOMPARE(login->windowTitle(), QStringLiteral("Database Login"));
    QCOMPARE(login->size(), QSize(249, 168));
    QVERIFY(login->DatabaseEdit->isReadOnly());
    // The alias is shown but cannot be typed over, and Tab passes it by, leaving the user name and
    // password in the tab order.
    QVERIFY(!(login->DatabaseEdit->focusPolicy() & Qt::TabFocus));
    QCOMPARE(login->PasswordEdit->echoMode(), QLineEdit::Password);

    // What the dialog looked like, recorded while it was up.
    QStringList seen;
    // The hook runs while the dialog is up and answers it with a QDialog code. QCOMPARE cannot be
    // used inside, as it returns without a value from a lambda that has to return int, so the
    // observations are gathered as texts and compared once the login is over.
    w->ui().onModal = [&](QDialog *dialog) {
        if (dialog != login)
            return int(QDialog::Accepted);
        // Records the state on opening: the alias, the kept user name, an empty password with the
        // focus in it, and OK off because the password is still empty.
        seen << login->DatabaseEdit->text() << login->UserNameEdit->text() << login->PasswordEdit->text()
             << (login->focusWidget() == login->PasswordEdit ? "focus:password" : "focus:other")
             << (login->OKButton->isEnabled() ? "ok:on" : "ok:off");
        // Blanks count as text.
        QTest::keyClicks(login->PasswordEdit, QStringLiteral("  "));
        seen << (login->OKButton->isEnabled() ? "ok:on" : "ok:off");
        // With the user name empty, Enter does nothing.
        login->UserNameEdit->clear();
        seen << (login->OKButton->isEnabled() ? "ok:on" : "ok:off");
        // The password holds two blanks at this point, so the empty user name alone is what must
        // keep Enter from closing the dialog.
        QTest::keyClick(login->PasswordEdit, Qt::Key_Return);
        seen << (login->isVisible() ? "open" : "closed");
        return int(QDialog::Rejected);
    };
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the signal is emitted by hand.
    KelvaronForm->DBCombo->setCurrentIndex(0);
    emit KelvaronForm->DBCombo->activated(0);
    QCOMPARE(seen, QStringList({"TEST", "SYSDBA", "", "focus:password", "ok:off", "ok:on", "ok:off", "open"}));

    // The emptied user name is kept for the next login, and the focus starts in it; the
    // password is emptied every time; Esc cancels.
    seen.clear();
    w->ui().onModal = [&](QDialog *dialog) {
        if (dialog != login)
            return int(QDialog::Accepted);
        seen << login->UserNameEdit->text() << login->PasswordEdit->text()
             << (login->focusWidget() == login->UserNameEdit ? "focus:user" : "focus:other")
             << (login->OKButton->isEnabled() ? "ok:on" : "ok:off");
        QTest::keyClick(login, Qt::Key_Escape);
        // Passes on the result that Esc itself produced instead of imposing one, so the deselected
        // alias checked below follows from the key.
        return login->result();
    };
    KelvaronForm->DBCombo->setCurrentIndex(0);
    emit KelvaronForm->DBCombo->activated(0);
    QCOMPARE(seen, QStringList({"", "", "focus:user", "ok:off"}));
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);
    // The form keeps its user name between logins, so the name emptied above is put back.
    login->UserNameEdit->setText(QStringLiteral("SYSDBA"));
}

void TestBrowsing::cancelledLogin()
{
    // The last argument makes choose() cancel the login dialog, so the password is never tried.
    w->forms().choose(QStringLiteral("TEST"), QStringLiteral("SYSDBA"), QStringLiteral("x"), true);
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);
    QVERIFY(!KelvaronForm->Database->connected());
    QVERIFY(w->ui().boxes.isEmpty());
    QCOMPARE(KelvaronForm->MasterGrid->model()->rowCount(), 0);
}

void TestBrowsing::refusedLogin()
{
    // Starts at 0 so that the -1 checked below can come only from the signal.
    int selectionWhenShown = 0;
    w->ui().onModal = nullptr;
    QObject::connect(KelvaronForm->DBCombo, &QComboBox::currentIndexChanged, KelvaronForm,
                     [&](int index) { selectionWhenShown = index; });
    w->forms().choose(QStringLiteral("ELSEWHERE"));
    QCOMPARE(w->ui().boxes.size(), 1);
    QCOMPARE(w->ui().boxes[0].caption, QStringLiteral("Kelvaron"));
    QVERIFY2(w->ui().boxes[0].text.contains(QStringLiteral("such.fdb")), qPrintable(w->ui().boxes[0].text));
    QCOMPARE(selectionWhenShown, -1); // deselected before the error was shown
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);
    QVERIFY(!KelvaronForm->Database->connected());
    // A refused login keeps the user name for the next attempt.
    QCOMPARE(LoginForm->UserNameEdit->text(), QStringLiteral("SYSDBA"));

    // The window is still usable: the next choice connects.
    w->ui().boxes.clear();
    connectWindow();
    QCOMPARE(KelvaronForm->DBCombo->currentText(), QStringLiteral("TEST"));
}

void TestBrowsing::successfulLogin()
{
    connectWindow();
    QCOMPARE(KelvaronForm->userSet(), KelvaronForm->MasterQuery);
    QCOMPARE(KelvaronForm->relationSet(), KelvaronForm->DetailQuery);
    QStringList users;
    // valueAt() reads rows by number and leaves the current record alone, so the checks on the
    // first rows below still describe the state after connecting.
    for (int r = 0; r < KelvaronForm->MasterQuery->recordCount(); ++r)
        users << KelvaronForm->MasterQuery->valueAt(r, 0);
    // Users and roles only, in byte order; the procedures holding rights are not users, and
    // PUBLIC, holding rights on the system relations only, is not listed.
    QCOMPARE(users, QStringList({"ALICE", "FRED", "SYSDBA", "fred"}));
    QCOMPARE(masterName(), QStringLiteral("ALICE"));
    QCOMPARE(KelvaronForm->MasterGrid->currentIndex().row(), 0);
    QCOMPARE(KelvaronForm->DetailGrid->currentIndex().row(), 0);
    QCOMPARE(detailName(), QStringLiteral("ADD_ONE"));
    // flags() writes one character per right in the order S, U, I, D, X, with a dash for a right
    // not held. "----X" is EXECUTE alone, which fits ADD_ONE being a procedure.
    QCOMPARE(flags(), QStringLiteral("----X"));
    QVERIFY(KelvaronForm->isProcedure());
    // Column 0 holds the name and columns 1 to 5 the rights in flag order, so column 5 is EXECUTE.
    QCOMPARE(KelvaronForm->DetailGrid->model()->data(KelvaronForm->DetailGrid->model()->index(0, 5)).toString(),
             QStringLiteral("X"));
    // Only the user's own relations and procedures: no character sets, collations or domains,
    // no system relations.
    QStringList relations;
    for (int r = 0; r < KelvaronForm->DetailQuery->recordCount(); ++r)
        relations << KelvaronForm->DetailQuery->valueAt(r, 0);
    QCOMPARE(relations, QStringList({"ADD_ONE", "CUSTOMER", "GET_ONE", "ORDERS", "PARTS", "V_ORDERS"}));
}

void TestBrowsing::anotherAliasClosesTheOldConnectionFirst()
{
    connectWindow();
    // Both variables start with values the checks refuse, so the test also fails if the login
    // dialog never comes up.
    bool connectedDuringLogin = true;
    int rowsDuringLogin = -1;
    // Looks at the window from inside the login of the second alias: the old connection and its
    // rows have to be gone by then, not merely after the login is answered.
    w->ui().onModal = [&](QDialog *) {
        connectedDuringLogin = KelvaronForm->Database->connected();
        rowsDuringLogin = KelvaronForm->MasterGrid->model()->rowCount();
        return int(QDialog::Rejected);
    };
    const int other = KelvaronForm->DBCombo->findText(QStringLiteral("ELSEWHERE"));
    KelvaronForm->DBCombo->setCurrentIndex(other);
    emit KelvaronForm->DBCombo->activated(other);
    QVERIFY(!connectedDuringLogin);
    QCOMPARE(rowsDuringLogin, 0);
    QVERIFY(!KelvaronForm->Database->connected());
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);
}

void TestBrowsing::reconnectingInByRelationMode()
{
    connectWindow();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    // Switched while connected, then connected again: relations on the left, first rows.
    KelvaronForm->ByTableRadio->click();
    // Called without an argument on purpose: the by-relation view selected above has to survive
    // the new connection.
    connectWindow();
    QCOMPARE(KelvaronForm->MasterLabel->text(), QStringLiteral("Relations"));
    QCOMPARE(KelvaronForm->DetailLabel->text(), QStringLiteral("Users"));
    QCOMPARE(KelvaronForm->relationSet(), KelvaronForm->MasterQuery);
    // A new connection starts on the first rows; the FRED chosen before the switch is not carried
    // over.
    QCOMPARE(masterName(), QStringLiteral("ADD_ONE"));
    QCOMPARE(detailName(), QStringLiteral("ALICE"));
    QCOMPARE(flags(), QStringLiteral("----X"));
    QVERIFY(KelvaronForm->isProcedure());
}

void TestBrowsing::modeSwitchKeepsUserAndRelation()
{
    connectWindow();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    // FRED's rights on CUSTOMER are SELECT and DELETE. The same pair has to give the same flags
    // after each switch, whichever list holds which name.
    QCOMPARE(flags(), QStringLiteral("S--D-"));
    QVERIFY(!KelvaronForm->isProcedure());

    QTest::mouseClick(KelvaronForm->ByTableRadio, Qt::LeftButton);
    QVERIFY(w->ui().boxes.isEmpty());
    QCOMPARE(masterName(), QStringLiteral("CUSTOMER"));
    QCOMPARE(detailName(), QStringLiteral("FRED"));
    QCOMPARE(flags(), QStringLiteral("S--D-"));
    // The first column of the detail grid has to be bound to the other field after the switch, as
    // the detail now lists users.
    QCOMPARE(KelvaronForm->DetailGrid->gridModel()->columns()[0].fieldName, QStringLiteral("RDB$USER"));
    // The grids have their own current index, so each is compared with its dataset to show that
    // the two did not drift apart during the switch.
    QCOMPARE(KelvaronForm->MasterGrid->currentIndex().row(), KelvaronForm->MasterQuery->recNo());
    QCOMPARE(KelvaronForm->DetailGrid->currentIndex().row(), KelvaronForm->DetailQuery->recNo());

    QTest::mouseClick(KelvaronForm->ByUserRadio, Qt::LeftButton);
    QCOMPARE(masterName(), QStringLiteral("FRED"));
    QCOMPARE(detailName(), QStringLiteral("CUSTOMER"));
    QCOMPARE(flags(), QStringLiteral("S--D-"));
    QCOMPARE(KelvaronForm->DetailGrid->gridModel()->columns()[0].fieldName, QStringLiteral("RDB$RELATION_NAME"));
}

void TestBrowsing::masterMoveKeepsDetailRow()
{
    connectWindow();
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("ORDERS"));
    const int detailRow = KelvaronForm->DetailQuery->recNo();
    QCOMPARE(flags(), QStringLiteral("SUID-"));
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Down);
    QCOMPARE(masterName(), QStringLiteral("FRED"));
    QCOMPARE(detailName(), QStringLiteral("ORDERS"));
    QCOMPARE(KelvaronForm->DetailGrid->currentIndex().row(), detailRow);
    // FRED holds nothing on ORDERS. Five dashes show that ALICE's rights, "SUID-" on the same row,
    // were replaced and not left standing.
    QCOMPARE(flags(), QStringLiteral("-----"));
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Up);
    QCOMPARE(flags(), QStringLiteral("SUID-"));
}

// Openings of the master, the detail and the privilege rows per step: the detail list does
// not depend on the master's row, and the flags of every detail row are already there.
void TestBrowsing::stepsReadOnlyWhatTheyNeed_data()
{
    // The text steers the test: "master" at the start picks the master grid, "down" at the end
    // sends the arrow key, and a single last letter is the key for type-to-jump.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QList<int>>("openings");
    QTest::newRow("master down") << "master down" << QList<int>{0, 0, 1};
    QTest::newRow("master type-to-jump") << "master S" << QList<int>{0, 0, 1};
    QTest::newRow("detail down") << "detail down" << QList<int>{0, 0, 0};
    QTest::newRow("detail type-to-jump") << "detail O" << QList<int>{0, 0, 0};
    // The switch opens both lists on the rows in memory; only the privilege rows are read.
    QTest::newRow("view switch") << "switch" << QList<int>{1, 1, 1};
    // Read on the background reader: lists that did not change are left as they are.
    QTest::newRow("both lists read again") << "reread" << QList<int>{0, 0, 0};
}

void TestBrowsing::stepsReadOnlyWhatTheyNeed()
{
    QFETCH(QString, step);
    QFETCH(QList<int>, openings);
    connectWindow();
    // Done before the counters are taken. From CUSTOMER a Down moves to GET_ONE and an O to
    // ORDERS, so both detail steps really change the row.
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    const QList<platform::Query *> queries{KelvaronForm->MasterQuery, KelvaronForm->DetailQuery,
                                           KelvaronForm->PrivQuery};
    // generation() is noted here and subtracted after the step, so openings made by connecting and
    // by the move above do not count.
    QList<quint64> before;
    for (platform::Query *q : queries)
        before << q->generation();
    // The steps "switch" and "reread" fall to the detail grid here; they send no key, so the
    // choice matters only for the focus.
    const bool master = step.startsWith(QLatin1String("master"));
    platform::DataGrid *grid = master ? KelvaronForm->MasterGrid : KelvaronForm->DetailGrid;
    grid->setFocus();
    // The order of the tests matters, as the last branch takes whatever remains and sends its last
    // character as a key. "master S" ends in 'S', 0x53, which is also the value of Qt::Key_S.
    if (step.endsWith(QLatin1String("down")))
        QTest::keyClick(grid, Qt::Key_Down);
    else if (step == QLatin1String("switch"))
        KelvaronForm->ByTableRadio->click();
    else if (step == QLatin1String("reread"))
        testing::reread();
    else
        QTest::keyClick(grid, Qt::Key(step.back().unicode()));
    QList<int> opened;
    for (int i = 0; i < queries.size(); ++i)
        opened << int(queries[i]->generation() - before[i]);
    QCOMPARE(opened, openings);

    // Whatever was read, the flags shown are the catalogue's.
    testing::Check check(w->db);
    QString expected;
    // The names come from userSet() and relationSet() because the view switch has exchanged master
    // and detail by now. The result has the same layout as flags(), for example "S--D-".
    for (QChar code : QStringLiteral("SUIDX"))
        expected += check.holds(current(KelvaronForm->userSet()), current(KelvaronForm->relationSet()), code)
                        ? code
                        : QLatin1Char('-');
    QCOMPARE(flags(), expected);
    QVERIFY(w->ui().boxes.isEmpty());
}

// Changes made by another connection show once both lists are read again; each list keeps
// its row by name, also where rows came before it.
void TestBrowsing::rereadKeepsRowsAndShowsTheServer_data()
{
    QTest::addColumn<bool>("byRelation");
    QTest::newRow("by user") << false;
    QTest::newRow("by relation") << true;
}

void TestBrowsing::rereadKeepsRowsAndShowsTheServer()
{
    QFETCH(bool, byRelation);
    connectWindow(byRelation);
    moveTo(KelvaronForm->userSet(), QStringLiteral("FRED"));
    moveTo(KelvaronForm->relationSet(), QStringLiteral("CUSTOMER"));
    QCOMPARE(flags(), QStringLiteral("S--D-"));
    testing::Check check(w->db);
    // AARON sorts before ALICE, so FRED moves from row 1 to row 2. A list that kept its row number
    // would end on ALICE.
    const QStringList change{QStringLiteral("GRANT SELECT ON PARTS TO AARON"),
                             QStringLiteral("REVOKE DELETE ON CUSTOMER FROM FRED"),
                             QStringLiteral("GRANT INSERT ON CUSTOMER TO FRED")};
    // Run right after the re-read and before the first comparison: a failing comparison leaves the
    // test at once and would otherwise leave these rights changed in the database.
    const QStringList undo{QStringLiteral("REVOKE SELECT ON PARTS FROM AARON"),
                           QStringLiteral("GRANT DELETE ON CUSTOMER TO FRED"),
                           QStringLiteral("REVOKE INSERT ON CUSTOMER FROM FRED")};
    for (const QString &statement : change)
        check.execute(statement);
    testing::reread();
    for (const QString &statement : undo)
        check.execute(statement);

    QCOMPARE(KelvaronForm->userSet()->valueAt(0, 0), QStringLiteral("AARON"));
    QCOMPARE(current(KelvaronForm->userSet()), QStringLiteral("FRED"));
    QCOMPARE(current(KelvaronForm->relationSet()), QStringLiteral("CUSTOMER"));
    // From "S--D-" the revoked DELETE drops out and the granted INSERT comes in; SELECT was not
    // touched.
    QCOMPARE(flags(), QStringLiteral("S-I--"));
    // The user list has grown by one row, so whichever grid shows it must have moved its current
    // index along with the dataset.
    QCOMPARE(KelvaronForm->MasterGrid->currentIndex().row(), KelvaronForm->MasterQuery->recNo());
    QCOMPARE(KelvaronForm->DetailGrid->currentIndex().row(), KelvaronForm->DetailQuery->recNo());
    QVERIFY(!KelvaronForm->suppressEvents());
    QVERIFY(w->ui().boxes.isEmpty());
}

// A key in a list, then nothing: the lists are read again without another step.
void TestBrowsing::idleListsAreReadAgain()
{
    connectWindow();
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Down);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));
    testing::Check check(w->db);
    check.execute(QStringLiteral("GRANT SELECT ON PARTS TO AARON"));
    // Keeps the event loop running and checks again until AARON appears or the time limit ends.
    // The test itself asks for no re-read, so the name can only come from the window's own.
    QTRY_COMPARE(KelvaronForm->MasterQuery->valueAt(0, 0), QStringLiteral("AARON"));
    check.execute(QStringLiteral("REVOKE SELECT ON PARTS FROM AARON"));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));

    // Not while a dialog is up, even when its wait outlasts the delay.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Down);
    const quint64 openings = KelvaronForm->MasterQuery->generation();
    quint64 openingsWhileUp = 0;
    w->ui().onModal = [&](QDialog *) {
        // Twice the delay gives a pending re-read ample time to start; qWait() keeps handling
        // events, so a timer could fire during it.
        QTest::qWait(TKelvaronForm::rereadDelay * 2);
        openingsWhileUp = KelvaronForm->MasterQuery->generation();
        return int(QDialog::Accepted);
    };
    // The click comes back after the hook has answered the dialog, so openingsWhileUp is set by
    // the time it is compared. Its starting 0 would fail the comparison if no dialog came up.
    KelvaronForm->AboutButton->click();
    QCOMPARE(openingsWhileUp, openings);
}

void TestBrowsing::gridMovesDatasetOnce()
{
    connectWindow();
    platform::DataSetModel *detailModel = KelvaronForm->DetailGrid->gridModel();
    int scrolls = 0;
    auto handler = KelvaronForm->MasterQuery->afterScroll;
    // Counts the scrolls and passes each on to the handler that was there, so the rest of the
    // window still follows the master as usual.
    KelvaronForm->MasterQuery->afterScroll = [&](platform::DataSet *d) {
        ++scrolls;
        handler(d);
    };
    const int refreshes = detailModel->refreshCount();
    // Row 2 of ALICE, FRED, SYSDBA, fred is SYSDBA. The jump over FRED has to count as one scroll,
    // not two.
    clickRow(KelvaronForm->MasterGrid, 2);
    QCOMPARE(masterName(), QStringLiteral("SYSDBA"));
    QCOMPARE(scrolls, 1);
    QCOMPARE(detailModel->refreshCount(), refreshes + 1); // one redraw per re-read

    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(masterName(), QStringLiteral("ALICE"));
    QCOMPARE(scrolls, 2);
    // A page may cover several rows but is a single move of the dataset, so the count rises by
    // one.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_PageDown);
    QCOMPARE(scrolls, 3);
    QCOMPARE(KelvaronForm->MasterGrid->currentIndex().row(), KelvaronForm->MasterQuery->recNo());

    // A click on a detail cell moves the detail and keeps the column.
    clickRow(KelvaronForm->DetailGrid, 2, 3);
    QCOMPARE(KelvaronForm->DetailQuery->recNo(), 2);
    QCOMPARE(KelvaronForm->DetailGrid->selectedIndex(), 3);
    // A move in the master redraws the detail, and the cell chosen there, row 2 and column 3, has
    // to stay current through it.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Up);
    QCOMPARE(KelvaronForm->DetailGrid->currentIndex(), detailModel->index(2, 3));
    // The counting handler refers to local variables of this function, while the query lives on
    // until cleanup(), so the old handler is put back before they go.
    KelvaronForm->MasterQuery->afterScroll = handler;
}

void TestBrowsing::isProcedureFollowsTheRelation()
{
    connectWindow();
    // Tables or views alternate with procedures here, so each step has to change the answer:
    // connecting left it true on ADD_ONE, and CUSTOMER makes it false.
    for (const auto &[relation, procedure] :
         {std::pair{"CUSTOMER", false}, {"GET_ONE", true}, {"V_ORDERS", false}, {"ADD_ONE", true}}) {
        moveTo(KelvaronForm->DetailQuery, QLatin1String(relation));
        QCOMPARE(KelvaronForm->isProcedure(), procedure);
    }
    KelvaronForm->ByTableRadio->click();
    for (const auto &[relation, procedure] :
         {std::pair{"GET_ONE", true}, {"CUSTOMER", false}, {"ADD_ONE", true}, {"PARTS", false}}) {
        // In this view the relation is the master's row, so the answer has to come from the other
        // dataset than in the loop above.
        moveTo(KelvaronForm->MasterQuery, QLatin1String(relation));
        QCOMPARE(KelvaronForm->isProcedure(), procedure);
        // Moving the user list changes nothing about it.
        KelvaronForm->DetailQuery->last();
        QCOMPARE(KelvaronForm->isProcedure(), procedure);
    }
}

void TestBrowsing::procedureKnowledgeFollowsTheCatalogue_data()
{
    QTest::addColumn<QStringList>("made"); // with the database
    QTest::addColumn<QStringList>("later"); // by another attachment, after connecting
    QTest::addColumn<QString>("relation");
    // Doubles as the expected kind: X means that the object must count as a procedure, S that it
    // must count as a table.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("statement");
    // The copy dialog's list from GET_ONE: every other object that takes EXECUTE.
    QTest::addColumn<QStringList>("otherProcedures");
    // The package contains a procedure PARTS, but the table of that name must still be treated as
    // a table, so S grants SELECT. In the copy list the package itself appears, as it takes
    // EXECUTE, and its inner procedure does not.
    QTest::newRow("a packaged procedure named like a table")
        << QStringList{"CREATE PACKAGE PKG AS BEGIN PROCEDURE PARTS; END",
                       "CREATE PACKAGE BODY PKG AS BEGIN PROCEDURE PARTS AS BEGIN END END",
                       "GRANT EXECUTE ON PACKAGE PKG TO ALICE"}
        << QStringList{} << "PARTS" << int(Qt::Key_S) << "GRANT SELECT ON PARTS TO ALICE"
        << QStringList{"ADD_ONE", "PKG"};
    // ALICE already holds EXECUTE when the toggle comes, so X has to produce a REVOKE. A window
    // that still went by what it knew at connecting would not find the procedure.
    QTest::newRow("a procedure made after connecting")
        << QStringList{}
        << QStringList{"CREATE PROCEDURE NEW_ONE AS BEGIN END", "GRANT EXECUTE ON PROCEDURE NEW_ONE TO ALICE"}
        << "NEW_ONE" << int(Qt::Key_X) << "REVOKE EXECUTE ON PROCEDURE NEW_ONE FROM ALICE"
        << QStringList{"ADD_ONE", "NEW_ONE"};
}

// Stand-alone procedures are procedures, as the catalogue holds them when the lists are read.
void TestBrowsing::procedureKnowledgeFollowsTheCatalogue()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, later);
    QFETCH(QString, relation);
    QFETCH(int, key);
    QFETCH(QString, statement);
    QFETCH(QStringList, otherProcedures);
    // The database has to exist before restartWith(), because the alias written there contains its
    // path.
    const QString db = w->sandbox.createDatabase(QStringLiteral("procedures.fdb"), testing::fixture() + made);
    restartWith(QStringLiteral("[PROCS]\nTYPE=INTRBASE\nSERVER NAME=%1\n").arg(db));
    w->forms().choose(QStringLiteral("PROCS"));
    QVERIFY(KelvaronForm->Database->connected());
    testing::Check check(db);
    for (const QString &text : later)
        check.execute(text);
    // The lists are read again once the window is idle.
    testing::reread();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("ALICE"));
    moveTo(KelvaronForm->DetailQuery, relation);
    QCOMPARE(KelvaronForm->isProcedure(), key == Qt::Key_X);
    KelvaronForm->MasterGrid->setFocus();
    // With Ctrl the letter toggles a right for the current pair; without it the grid would take
    // the letter as a search.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(w->statements(), QStringList{statement});
    // One comparison covers both directions: after a GRANT the right must be held in the database,
    // after a REVOKE it must not.
    QCOMPARE(check.holds(QStringLiteral("ALICE"), relation, QChar(key)), statement.startsWith(QLatin1String("GRANT")));

    QStringList listed;
    w->ui().onModal = [&](QDialog *dialog) {
        // The comparison with CopyForm is part of the loop condition, so for any other dialog
        // nothing is read and the list stays empty.
        for (int i = 0; dialog == CopyForm && i < CopyForm->CopyList->count(); ++i)
            listed << CopyForm->CopyList->item(i)->text();
        // Cancelling the copy dialog leaves the rights as they are; the test wants its list and no
        // copying.
        return int(QDialog::Rejected);
    };
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("GET_ONE"));
    QVERIFY(platform::dispatch([] { KelvaronForm->TableCopyItemClick(); }));
    QCOMPARE(listed, otherProcedures);
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
}

void TestBrowsing::lostConnection_data()
{
    // The actions differ in what they ask of the server: two send a change, while the move and the
    // view switch need privilege rows read.
    QTest::addColumn<QString>("action");
    QTest::newRow("a toggle") << "toggle";
    QTest::newRow("grant all") << "grant all";
    QTest::newRow("a move in the user list") << "move";
    QTest::newRow("the view switch") << "view";
}

// The attachment ends under the window: told once, then back to the not-connected state, and
// choosing the alias again connects.
void TestBrowsing::lostConnection()
{
    QFETCH(QString, action);
    connectWindow();
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    {
        // The block ends the checker's own attachment before the window is used again.
        testing::Check admin(w->db);
        // Deleting a row of MON$ATTACHMENTS makes Firebird end that attachment. CURRENT_CONNECTION
        // is left out so that the checker does not end itself.
        admin.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    }
    KelvaronForm->MasterGrid->setFocus();
    if (action == QLatin1String("toggle"))
        QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_U, Qt::ControlModifier);
    else if (action == QLatin1String("grant all"))
        QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_G, Qt::ControlModifier);
    else if (action == QLatin1String("move"))
        clickRow(KelvaronForm->MasterGrid, 1);
    else
        KelvaronForm->ByTableRadio->click();
    QCOMPARE(w->ui().boxes.size(), 1);
    QCOMPARE(w->ui().boxes[0].caption, QStringLiteral("Kelvaron"));
    // Compares the beginning only, so that further detail from the server after "connection
    // shutdown" does not matter.
    QVERIFY2(w->ui().boxes[0].text.startsWith(QStringLiteral("The connection to TEST was lost: connection shutdown")),
             qPrintable(w->ui().boxes[0].text));
    verifyNotConnected();

    // Nothing more is said: the shortcuts pass on, as without a connection.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w->ui().boxes.size(), 1);

    w->ui().boxes.clear();
    // Hands over the view the window is in now, which differs between the actions, so the new
    // connection keeps it.
    connectWindow(KelvaronForm->ByTableRadio->isChecked());
    QVERIFY(KelvaronForm->MasterQuery->recordCount() > 0);
    QVERIFY(KelvaronForm->DetailQuery->recordCount() > 0);
}

// A server that accepts the connection and never answers is given up after the alias's
// connect timeout.
void TestBrowsing::silentServer()
{
    // Has to live until choose() has returned: with the socket closed earlier the connection would
    // be refused at once and no timeout would be reached.
    SilentListener silent;
    // The port follows the host name after a slash. The database path is never looked at, because
    // no answer comes, and a timeout of 2 seconds keeps the test short; the same 2 has to appear
    // in the message.
    restartWith(QStringLiteral("[SILENT]\nTYPE=INTRBASE\nSERVER NAME=localhost/%1:/nowhere/silent.fdb\n"
                               "CONNECT TIMEOUT=2\n")
                    .arg(silent.port()));
    w->forms().choose(QStringLiteral("SILENT"));
    QCOMPARE(w->ui().texts(), QStringList{"The server for SILENT did not answer within 2 seconds."});
    verifyNotConnected();
}

// Every flag shown, for every pair, in both modes, is what the catalogue holds.
void TestBrowsing::flagsAgreeWithTheCatalogue()
{
    connectWindow();
    testing::Check check(w->db);
    for (bool byRelation : {false, true}) {
        if (byRelation)
            KelvaronForm->ByTableRadio->click();
        platform::Query *master = KelvaronForm->MasterQuery;
        platform::Query *detail = KelvaronForm->DetailQuery;
        // The master is really moved, so each step makes the window read the rights for a new row.
        // The detail is read by row number and stays where it is.
        for (master->first(); !master->eof(); master->next()) {
            for (int r = 0; r < detail->recordCount(); ++r) {
                const QString user = byRelation ? detail->valueAt(r, 0) : master->field(0)->asString();
                const QString relation = byRelation ? master->field(0)->asString() : detail->valueAt(r, 0);
                // The system relations are passed over, so the comparison covers the database's
                // own objects.
                if (relation.startsWith(QStringLiteral("RDB$")) || relation.startsWith(QStringLiteral("MON$"))
                    || relation.startsWith(QStringLiteral("SEC$")))
                    continue;
                QString expected;
                QString shown;
                for (int i = 0; i < 5; ++i) {
                    const QChar code = QStringLiteral("SUIDX")[i];
                    expected += check.holds(user, relation, code) ? code : QLatin1Char('-');
                    // The flags count from 1 and the letters from 0, so i = 0 pairs 'S' with
                    // Flag(1) and i = 4 pairs 'X' with Flag(5). An empty text means the right is
                    // not held and becomes a dash, which keeps both strings five characters long.
                    const QString v = KelvaronForm->heldLetter(r, catalogue::Flag(i + 1));
                    shown += v.isEmpty() ? QStringLiteral("-") : v;
                }
                QVERIFY2(shown == expected, qPrintable(user + " on " + relation + ": " + shown + " vs " + expected));
            }
        }
    }
}

// A user's rows are read for the objects on the screen and a page either side. Scrolled into
// view a page at a time, every row shows what the same window shows with every row on the
// screen, and the server holds; a toggle far down acts on the letter it showed.
void TestBrowsing::pagesScrolledIntoViewShowTheServer()
{
    QStringList statements = testing::fixture();
    statements << QStringLiteral("CREATE ROLE PAGING") << QStringLiteral("GRANT PAGING TO PAGER")
               << QStringLiteral("CREATE ROLE FARAWAY") << QStringLiteral("GRANT FARAWAY TO PAGER");
    for (int i = 0; i < 150; ++i) {
        // Padding to three digits makes byte order equal numeric order, T009 before T010, so the
        // number in a name tells where its row lies.
        const QString table = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
        statements << QStringLiteral("CREATE TABLE %1 (ID INTEGER, NAME VARCHAR(10))").arg(table);
        // The four divisors mix direct rights, a column right with grant option, rights through
        // the role PAGING and rights through PUBLIC. T030 gets the first three, as 30 divides by
        // 2, 3 and 5 but not by 7; T149 gets none of them.
        if (i % 2 == 0)
            statements << QStringLiteral("GRANT SELECT ON %1 TO PAGER").arg(table);
        if (i % 3 == 0)
            statements << QStringLiteral("GRANT UPDATE (NAME) ON %1 TO PAGER WITH GRANT OPTION").arg(table);
        if (i % 5 == 0)
            statements << QStringLiteral("GRANT INSERT ON %1 TO PAGING").arg(table);
        if (i % 7 == 0)
            statements << QStringLiteral("GRANT DELETE ON %1 TO PUBLIC").arg(table);
    }
    // FARAWAY's one right is on the last table.
    statements << QStringLiteral("GRANT SELECT ON T149 TO FARAWAY");
    // The window from init() has to go first, since the assignment below would otherwise build the
    // second while the first still exists.
    w.reset();
    w = std::make_unique<testing::Window>(statements, QStringLiteral("paged.fdb"));
    restartWith({});
    platform::DataGrid *grid = KelvaronForm->DetailGrid;
    platform::Query *detail = KelvaronForm->DetailQuery;
    // Joins the tooltip of the name with the text and tooltip of each flag cell. A wrong
    // explanation in a tooltip then counts as a difference even when the letter is right.
    auto rowText = [&](int r) {
        QString text = grid->model()->index(r, 0).data(Qt::ToolTipRole).toString();
        for (int f = 1; f <= catalogue::flagCount; ++f) {
            const QModelIndex cell = grid->model()->index(r, f);
            text += QLatin1Char('|') + cell.data(Qt::DisplayRole).toString() + QLatin1Char('|')
                    + cell.data(Qt::ToolTipRole).toString();
        }
        return text;
    };

    // Every row on the screen at once.
    w->connectAs();
    const QSize size = grid->size();
    // Made tall before PAGER becomes current, so the rights are read for the whole list at once.
    // There are 156 rows, 150 tables and the 6 objects of the fixture, which leaves about 51
    // pixels for each.
    grid->resize(size.width(), 8000);
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("PAGER"));
    // rowAt() is negative where no row lies, so a negative answer at the bottom edge means that
    // the last row ended above it and the whole list was visible.
    QVERIFY(grid->rowAt(grid->viewport()->height() - 1) < 0);
    QStringList whole;
    for (int r = 0; r < detail->recordCount(); ++r)
        whole << rowText(r);
    auto masterTip = [] {
        return KelvaronForm->MasterGrid->model()
            ->index(KelvaronForm->MasterQuery->recNo(), 0)
            .data(Qt::ToolTipRole)
            .toString();
    };
    const QString pagerTip = masterTip();
    // FARAWAY's only right is on T149, near the end of the list, so the role would be missing from
    // the tip if roles were gathered from the first page's rights alone.
    QVERIFY2(pagerTip.contains(QStringLiteral("member of role FARAWAY")), qPrintable(pagerTip));

    grid->resize(size);
    moveTo(detail, detail->valueAt(0, 0));
    // PAGER is already current, so the step over FRED is what makes the return a real move, with
    // the rights read anew for the small grid.
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("PAGER"));
    const int last = detail->recordCount() - 1;
    // Rows at the bottom and the top edge, both included. If the list ended above the bottom edge,
    // rowAt() would give -1 and the count 0, which the next line refuses.
    const int shown = grid->rowAt(grid->viewport()->height() - 1) - grid->rowAt(0) + 1;
    // The bounds support the two readFor() checks. T000 is row 5, so with at least 4 rows on the
    // screen the page after them reaches it; T147 is row 152, beyond two pages of fewer than 40
    // rows.
    QVERIFY2(shown > 3 && shown < 40, qPrintable(QString::number(shown)));
    // Nothing is read for the rows far below.
    auto readFor = [&](const QString &object) {
        // Searches the privilege rows now in memory for the object's name, which tells whether its
        // page has been read. It needs an object on which PAGER holds a right directly: 147
        // divides by 3, so T147 has such a row.
        for (int r = 0; r < KelvaronForm->PrivQuery->recordCount(); ++r) {
            if (KelvaronForm->PrivQuery->valueAt(r, KelvaronForm->PrivQueryName->index()) == object)
                return true;
        }
        return false;
    };
    QVERIFY(readFor(QStringLiteral("T000")));
    QVERIFY(!readFor(QStringLiteral("T147")));
    // The user's roles are named whatever objects were read.
    QCOMPARE(masterTip(), pagerTip);

    testing::Check check(w->db);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Home);
    // Differences are collected and reported together after the last page, so one run shows every
    // row that is wrong.
    QStringList differ;
    // The limit of 40 pages ends the loop if Page Down should stop making progress.
    for (int page = 0; page < 40 && grid->rowAt(0) >= 0; ++page) {
        const int first = grid->rowAt(0);
        int end = grid->rowAt(grid->viewport()->height() - 1);
        // On a page that the list does not fill, the bottom edge has no row and the last record
        // closes the range.
        end = end < 0 ? last : end;
        for (int r = first; r <= end; ++r) {
            if (rowText(r) != whole[r])
                differ << detail->valueAt(r, 0) + QStringLiteral(": ") + rowText(r) + QStringLiteral(" vs ") + whole[r];
            QString expected;
            QString held;
            // Only the four table rights are compared with the server, and only for rows of kind
            // "T" below. Views and procedures are still covered by the comparison with the tall
            // grid.
            for (int f = 1; f <= 4; ++f) {
                const QChar code = QStringLiteral("SUID")[f - 1];
                expected += check.holds(QStringLiteral("PAGER"), detail->valueAt(r, 0), code) ? code : QLatin1Char('-');
                const QString v = KelvaronForm->heldLetter(r, catalogue::Flag(f));
                held += v.isEmpty() ? QStringLiteral("-") : v;
            }
            if (detail->kindAt(r) == QLatin1String("T") && held != expected)
                differ << detail->valueAt(r, 0) + QStringLiteral(": ") + held + QStringLiteral(" vs the server's ")
                              + expected;
        }
        // Leaves before another Page Down once the last row has been compared.
        if (end == last)
            break;
        QTest::keyClick(grid, Qt::Key_PageDown);
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char('\n'))));
    QCOMPARE(current(detail), detail->valueAt(last, 0));
    QVERIFY(readFor(QStringLiteral("T147")));
    // T000 was in memory at the start and is gone after paging to the end: the rows read for a
    // page replace the earlier ones and do not pile up.
    QVERIFY(!readFor(QStringLiteral("T000")));

    // The toggle acts on what the row read by page shows: T144's SELECT is taken.
    moveTo(detail, QStringLiteral("T144"));
    // 144 divides by 2 and 3 but not by 5 or 7, which gives SELECT and UPDATE and nothing else.
    QCOMPARE(flags(), QStringLiteral("SU---"));
    w->key(Qt::Key_S);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("REVOKE SELECT ON T144 FROM PAGER")});
    QCOMPARE(flags(), QStringLiteral("-U---"));
    QVERIFY(!testing::Check(w->db).holds(QStringLiteral("PAGER"), QStringLiteral("T144"), QLatin1Char('S')));

    // A page read while drawing meets a lost connection: told once, and the window goes back to
    // the state before connecting.
    {
        testing::Check admin(w->db);
        admin.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    }
    // Row 0 is far from T144, so its rights are not in memory and have to be read over the ended
    // connection. The call itself gives an empty text.
    QCOMPARE(KelvaronForm->heldLetter(0, catalogue::Flag::Select), QString());
    // The message is waited for, because it may come from the event loop after heldLetter() has
    // returned.
    QTRY_COMPARE(w->ui().boxes.size(), 1);
    QVERIFY2(w->ui().boxes[0].text.startsWith(QStringLiteral("The connection to TEST was lost")),
             qPrintable(w->ui().boxes[0].text));
    verifyNotConnected();
}

void TestBrowsing::typeToJump_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("F") << int(Qt::Key_F) << "FRED";
    // No user begins with G, so the search stops at the first name that sorts after it. FRED comes
    // before G, which makes that SYSDBA.
    QTest::newRow("G") << int(Qt::Key_G) << "SYSDBA";
    QTest::newRow("S") << int(Qt::Key_S) << "SYSDBA";
    // Lower-case names sort after every upper-case one: only a letter past them reaches one.
    QTest::newRow("Z") << int(Qt::Key_Z) << "fred";
    // ALICE is current from the start, so this row checks that a search which ends where it began
    // changes nothing.
    QTest::newRow("A") << int(Qt::Key_A) << "ALICE";
}

void TestBrowsing::typeToJump()
{
    QFETCH(int, key);
    QFETCH(QString, expected);
    connectWindow();
    // Leaves the detail's first row, so that the check below can tell a kept row from one set back
    // to the start.
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("CUSTOMER"));
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key(key));
    QCOMPARE(masterName(), expected);
    QCOMPARE(KelvaronForm->MasterGrid->currentIndex().row(), KelvaronForm->MasterQuery->recNo());
    QCOMPARE(detailName(), QStringLiteral("CUSTOMER"));
    testing::Check check(w->db);
    // Compares the SELECT flag with the database for the user reached, which shows that the rights
    // were read for that user and not kept from ALICE.
    QCOMPARE(flags().at(0) == QLatin1Char('S'), check.holds(expected, QStringLiteral("CUSTOMER"), QLatin1Char('S')));
    QVERIFY(!KelvaronForm->suppressEvents());
    QVERIFY(w->ui().boxes.isEmpty());
}

void TestBrowsing::typeToJumpInTheDetail()
{
    connectWindow();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    KelvaronForm->DetailGrid->setFocus();
    QTest::keyClick(KelvaronForm->DetailGrid, Qt::Key_G);
    QCOMPARE(detailName(), QStringLiteral("GET_ONE"));
    QCOMPARE(masterName(), QStringLiteral("FRED"));
    QCOMPARE(flags(), QStringLiteral("----X"));
    QVERIFY(KelvaronForm->isProcedure());
    // C sorts before the current GET_ONE, so the search has to look from the start of the list and
    // not only below the current row.
    QTest::keyClick(KelvaronForm->DetailGrid, Qt::Key_C);
    QCOMPARE(detailName(), QStringLiteral("CUSTOMER"));
    QCOMPARE(flags(), QStringLiteral("S--D-"));
    QVERIFY(!KelvaronForm->isProcedure());

    // By Relation mode: the master's letter updates IsProcedure from the relation reached.
    KelvaronForm->ByTableRadio->click();
    KelvaronForm->MasterGrid->setFocus();
    // The detail's current relation before the switch was CUSTOMER, a table, so G has to change
    // both the master's row and the kind.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_G);
    QCOMPARE(masterName(), QStringLiteral("GET_ONE"));
    QVERIFY(KelvaronForm->isProcedure());
}

void TestBrowsing::lettersWithModifiersReachTheGrid()
{
    // Without a connection letters reach the grid unchanged (and the grid has no search).
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_F);
    QVERIFY(w->ui().boxes.isEmpty());

    connectWindow();
    KelvaronForm->MasterGrid->setFocus();
    // F alone would jump to FRED. Staying on ALICE shows that a letter with Shift, Alt or Ctrl is
    // not taken as a search.
    for (auto modifier : {Qt::ShiftModifier, Qt::AltModifier, Qt::ControlModifier}) {
        QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_F, modifier);
        QCOMPARE(masterName(), QStringLiteral("ALICE"));
    }
    // A digit is no search key either, although it comes without a modifier.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_3);
    QCOMPARE(masterName(), QStringLiteral("ALICE"));
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Down);
    QCOMPARE(masterName(), QStringLiteral("FRED"));
}

void TestBrowsing::tabStaysInsideAGrid()
{
    connectWindow();
    platform::DataGrid *detail = KelvaronForm->DetailGrid;
    detail->setFocus();
    // Column 4 is the last but one, so the first Tab stays in the row and the second has to cross
    // to the next record.
    detail->setCurrentIndex(detail->model()->index(0, 4));
    QTest::keyClick(detail, Qt::Key_Tab);
    QCOMPARE(detail->currentIndex(), detail->model()->index(0, 5));
    QTest::keyClick(detail, Qt::Key_Tab); // past the end of the row: the next record
    QCOMPARE(detail->currentIndex(), detail->model()->index(1, 0));
    QCOMPARE(KelvaronForm->DetailQuery->recNo(), 1);
    QTest::keyClick(detail, Qt::Key_Backtab);
    QCOMPARE(detail->currentIndex(), detail->model()->index(0, 5));
    detail->setCurrentIndex(detail->model()->index(0, 0));
    QTest::keyClick(detail, Qt::Key_Backtab); // at the start: nothing, the focus stays
    QCOMPARE(detail->currentIndex(), detail->model()->index(0, 0));
    QCOMPARE(KelvaronForm->focusWidget(), detail);

    platform::DataGrid *master = KelvaronForm->MasterGrid;
    master->setFocus();
    // The master grid moves to the next record on the first Tab, from ALICE to FRED, where the
    // detail grid went through its flag columns first.
    QTest::keyClick(master, Qt::Key_Tab);
    QCOMPARE(masterName(), QStringLiteral("FRED"));
    KelvaronForm->MasterQuery->last();
    // On the last record there is nowhere to go: the row stays and the focus does not leave the
    // grid.
    QTest::keyClick(master, Qt::Key_Tab);
    QCOMPARE(masterName(), QStringLiteral("fred"));
    QCOMPARE(KelvaronForm->focusWidget(), master);
}

void TestBrowsing::navigatorsFollowTheirDataset()
{
    connectWindow();
    platform::Navigator *nav = KelvaronForm->MasterNavigator;
    using B = platform::Navigator;
    // On the first record the two backward buttons are off and the forward ones on; on the last
    // record it is the reverse.
    QVERIFY(!nav->button(B::First)->isEnabled());
    QVERIFY(!nav->button(B::Prior)->isEnabled());
    QVERIFY(nav->button(B::Next)->isEnabled());
    nav->button(B::Next)->click();
    QCOMPARE(masterName(), QStringLiteral("FRED"));
    QVERIFY(nav->button(B::Prior)->isEnabled());
    nav->button(B::Last)->click();
    QCOMPARE(masterName(), QStringLiteral("fred"));
    QVERIFY(!nav->button(B::Next)->isEnabled());
    QVERIFY(!nav->button(B::Last)->isEnabled());
    // The fourth of the four users, counted from zero; the grid has to follow a move made through
    // the navigator.
    QCOMPARE(KelvaronForm->MasterGrid->currentIndex().row(), 3);
    KelvaronForm->DetailNavigator->button(B::Last)->click();
    // The detail has a navigator of its own, and its Last button has to move that dataset to its
    // own last row.
    QCOMPARE(KelvaronForm->DetailGrid->currentIndex().row(), KelvaronForm->DetailQuery->recordCount() - 1);
    QCOMPARE(detailName(), QStringLiteral("V_ORDERS"));

    // From the keyboard: Left and Right choose a button, Space presses it.
    nav->setFocus();
    QTest::keyClick(nav, Qt::Key_Left); // from First: stays on First
    QCOMPARE(nav->focusedButton(), int(B::First));
    QTest::keyClick(nav, Qt::Key_Right);
    // Right went from First to Prior, so Space presses Prior and steps back from the last user,
    // "fred", to SYSDBA.
    QTest::keyClick(nav, Qt::Key_Space);
    QCOMPARE(masterName(), QStringLiteral("SYSDBA"));
}

QTEST_MAIN(TestBrowsing)
#include "test_browsing.moc"
