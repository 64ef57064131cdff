// The lists read again on the background reader while the window goes on: a result read before
// a command or a move is not applied over it, the current names and their places on the screen
// are kept, closing during a read leaves no attachment, and connecting loads the lists while
// the window stays usable.

#include "forms/PrivEdit.h"
#include "support/Support.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include <memory>

using testing::current;
using testing::flags;
using testing::moveTo;

class TestBackground : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void resultReadBeforeACommandIsNotApplied();
    void resultReadBeforeAMoveKeepsTheNewRow();
    void rowsComeAndGoWithoutMovingTheList();
    void switchUsesTheListsInMemory();
    void closingDuringAReadLeavesNoAttachment();
    void connectingLoadsTheListsInTheBackground();
    void anotherAliasWhileLoadingConnectsToIt();
    void aUserWhoseLastRightWentStaysOnlyWhileCurrent();

private:
    // The attachments to the test database other than the checker's own.
    int otherAttachments();
    void waitForReads();
    std::unique_ptr<testing::Window> w;
};

void TestBackground::init()
{
    w = std::make_unique<testing::Window>();
}

void TestBackground::cleanup()
{
    w.reset();
}

int TestBackground::otherAttachments()
{
    return testing::Check(w->db)
        .rows(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                             "AND MON$SYSTEM_FLAG = 0"))
        .value(0)
        .toInt();
}

void TestBackground::waitForReads()
{
    QTRY_VERIFY_WITH_TIMEOUT(!KelvaronForm->rereadRunning(), 10000);
}

// The read starts, then a toggle runs before its result comes: the result, which holds ALICE's
// rows as they were, is dropped and the lists are read again.
void TestBackground::resultReadBeforeACommandIsNotApplied()
{
    w->connectAs();
    w->place(QStringLiteral("ALICE"), QStringLiteral("PARTS"));
    testing::Check(w->db).execute(QStringLiteral("GRANT SELECT ON PARTS TO NEWBIE"));
    KelvaronForm->startReread();
    w->key(Qt::Key_S);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("GRANT SELECT ON PARTS TO ALICE")});
    waitForReads();
    QCOMPARE(flags(), QStringLiteral("S----"));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("PARTS"));
    // The read after the command did come.
    QVERIFY(testing::Window::listed(KelvaronForm->MasterQuery).contains(QStringLiteral("NEWBIE")));
}

// The user moves while the lists are read: the lists change around the new row, and the
// privilege rows read for the old one are not shown on it.
void TestBackground::resultReadBeforeAMoveKeepsTheNewRow()
{
    w->connectAs();
    w->place(QStringLiteral("ALICE"), QStringLiteral("CUSTOMER"));
    testing::Check(w->db).execute(QStringLiteral("GRANT SELECT ON PARTS TO AARON"));
    KelvaronForm->startReread();
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Down);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));
    waitForReads();
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("CUSTOMER"));
    QCOMPARE(testing::Window::listed(KelvaronForm->MasterQuery).value(0), QStringLiteral("AARON"));
    QCOMPARE(flags(), QStringLiteral("S--D-"));
}

// A long list scrolled to the middle: names come before the current one and go after it, and
// the current row stays where the user saw it.
void TestBackground::rowsComeAndGoWithoutMovingTheList()
{
    QStringList fixture = testing::fixture();
    for (int i = 0; i < 80; ++i)
        fixture << QStringLiteral("GRANT SELECT ON PARTS TO U%1").arg(i, 3, 10, QLatin1Char('0'));
    w.reset();
    w = std::make_unique<testing::Window>(fixture, QStringLiteral("long.fdb"));
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("U040"));
    QCoreApplication::processEvents();
    const int offset = KelvaronForm->MasterGrid->currentRowOffset();
    QVERIFY(KelvaronForm->MasterQuery->recNo() - offset > 0); // scrolled
    {
        testing::Check check(w->db);
        for (const char *name : {"A1", "A2", "A3", "B1"})
            check.execute(QStringLiteral("GRANT SELECT ON PARTS TO %1").arg(QLatin1String(name)));
        check.execute(QStringLiteral("REVOKE SELECT ON PARTS FROM U050"));
    }
    testing::reread();
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("U040"));
    QCOMPARE(KelvaronForm->MasterGrid->currentRowOffset(), offset);
    const QStringList listed = testing::Window::listed(KelvaronForm->MasterQuery);
    QVERIFY(listed.contains(QStringLiteral("A2")));
    QVERIFY(!listed.contains(QStringLiteral("U050")));
}

// The switch shows the lists held in memory at once; what another connection changed comes
// with the re-read that follows it.
void TestBackground::switchUsesTheListsInMemory()
{
    w->connectAs();
    w->place(QStringLiteral("FRED"), QStringLiteral("CUSTOMER"));
    testing::Check(w->db).execute(QStringLiteral("GRANT SELECT ON CUSTOMER TO NEWBIE"));
    w->view(false);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("CUSTOMER"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("FRED"));
    QVERIFY(!testing::Window::listed(KelvaronForm->DetailQuery).contains(QStringLiteral("NEWBIE")));
    QCOMPARE(flags(), QStringLiteral("S--D-"));
    waitForReads();
    QVERIFY(testing::Window::listed(KelvaronForm->DetailQuery).contains(QStringLiteral("NEWBIE")));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("FRED"));
}

// Choosing the alias again and cancelling the login while a read runs: within a second the
// reader holds no attachment, and nothing of the read is applied.
void TestBackground::closingDuringAReadLeavesNoAttachment()
{
    w->connectAs();
    KelvaronForm->startReread();
    w->forms().choose(QStringLiteral("TEST"), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), true);
    QVERIFY(!KelvaronForm->Database->connected());
    QTRY_COMPARE_WITH_TIMEOUT(otherAttachments(), 0, 1000);
    QVERIFY(!KelvaronForm->reader()->attached());
    QVERIFY(!KelvaronForm->MasterQuery->active());
    QVERIFY(w->ui().boxes.isEmpty());
}

// While the lists load the window is busy but usable: keys in the lists do nothing, Esc closes
// the connection as Cancel at login would. Loaded, the lists are as ever.
void TestBackground::connectingLoadsTheListsInTheBackground()
{
    w->forms().choose(QStringLiteral("TEST"), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), false, false);
    QVERIFY(KelvaronForm->loading());
    QCOMPARE(KelvaronForm->cursor().shape(), Qt::BusyCursor);
    KelvaronForm->MasterGrid->setFocus();
    w->key(Qt::Key_S);
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_F);
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_Escape);
    QVERIFY(!KelvaronForm->loading());
    QVERIFY(!KelvaronForm->Database->connected());
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);
    QCOMPARE(KelvaronForm->cursor().shape(), Qt::ArrowCursor);
    QTRY_COMPARE_WITH_TIMEOUT(otherAttachments(), 0, 1000);
    QVERIFY(w->statements().isEmpty());
    QVERIFY(w->ui().boxes.isEmpty());

    w->connectAs();
    QVERIFY(!KelvaronForm->loading());
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("ADD_ONE"));
    QCOMPARE(flags(), QStringLiteral("----X"));
}

void TestBackground::anotherAliasWhileLoadingConnectsToIt()
{
    w->forms().choose(QStringLiteral("TEST"), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), false, false);
    QVERIFY(KelvaronForm->loading());
    w->connectAs();
    QCOMPARE(KelvaronForm->DBCombo->currentText(), QStringLiteral("TEST"));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));
    QCOMPARE(flags(), QStringLiteral("----X"));
}

// "fred" loses his only right through the window: he stays listed while current, the re-read
// leaves the lists alone meanwhile, and neither a view switch nor connecting again shows him.
void TestBackground::aUserWhoseLastRightWentStaysOnlyWhileCurrent()
{
    w->connectAs();
    w->place(QStringLiteral("fred"), QStringLiteral("PARTS"));
    w->key(Qt::Key_S);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("REVOKE SELECT ON PARTS FROM \"fred\"")});
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("fred"));
    const quint64 opened = KelvaronForm->MasterQuery->generation();
    testing::reread();
    QCOMPARE(KelvaronForm->MasterQuery->generation(), opened);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("fred"));

    w->connectAs();
    QVERIFY(!testing::Window::listed(KelvaronForm->MasterQuery).contains(QStringLiteral("fred")));

    testing::Check(w->db).execute(QStringLiteral("GRANT SELECT ON PARTS TO \"fred\""));
    testing::reread();
    w->place(QStringLiteral("fred"), QStringLiteral("PARTS"));
    w->key(Qt::Key_S);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("fred"));
    w->view(false);
    QVERIFY(!testing::Window::listed(KelvaronForm->DetailQuery).contains(QStringLiteral("fred")));
}

QTEST_MAIN(TestBackground)
#include "test_background.moc"
