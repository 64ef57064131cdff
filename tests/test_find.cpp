// Find in either list through the real window: the folding of the typed text, delimited names,
// the current name kept, no match, Esc, type-to-jump inside, and the copy dialog's whole list.

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "support/Support.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <memory>

using testing::current;

class TestFind : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void namesMatchAsTypedOrUpperCased_data();
    void namesMatchAsTypedOrUpperCased();
    void currentNameKeptAndEscShowsAll();
    void noMatchLeavesNothingToActOn();
    void noMatchKeepsTheCurrentNames_data();
    void noMatchKeepsTheCurrentNames();
    void typeToJumpAndTheCopyDialog();

private:
    void find(const QString &text);
    std::unique_ptr<testing::Window> w;
};

void TestFind::init()
{
    QStringList statements = testing::fixture();
    statements << QStringLiteral("GRANT SELECT ON PARTS TO ALFRED") << QStringLiteral("GRANT SELECT ON PARTS TO BOB");
    w = std::make_unique<testing::Window>(statements, QStringLiteral("find.fdb"));
}

void TestFind::cleanup()
{
    w.reset();
}

void TestFind::find(const QString &text)
{
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(KelvaronForm->MasterFind->isVisible());
    KelvaronForm->MasterFind->setText(text);
}

void TestFind::namesMatchAsTypedOrUpperCased_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("lower case finds both") << "fred" << QStringList{"ALFRED", "FRED", "fred"};
    QTest::newRow("upper case finds the bare names") << "FRED" << QStringList{"ALFRED", "FRED"};
    QTest::newRow("part of a name") << "LI" << QStringList{"ALICE"};
}

void TestFind::namesMatchAsTypedOrUpperCased()
{
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    w->connectAs();
    const int reads = KelvaronForm->PrivQuery->generation();
    Q_UNUSED(reads);
    find(text);
    QCOMPARE(testing::Window::listed(KelvaronForm->MasterQuery), listed);
}

void TestFind::currentNameKeptAndEscShowsAll()
{
    w->connectAs();
    const QStringList all = testing::Window::listed(KelvaronForm->MasterQuery);
    testing::moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    find(QStringLiteral("R"));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));
    // FRED no longer matches: the first match is current, with its flags.
    KelvaronForm->MasterFind->setText(QStringLiteral("AL"));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALFRED"));
    QCOMPARE(testing::Window::listed(KelvaronForm->MasterQuery), QStringList({"ALFRED", "ALICE"}));
    QTest::keyClick(KelvaronForm->MasterFind, Qt::Key_Escape);
    QVERIFY(!KelvaronForm->MasterFind->isVisible());
    QCOMPARE(testing::Window::listed(KelvaronForm->MasterQuery), all);
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALFRED"));

    // A switch with a find open shows both lists whole, on the same user.
    find(QStringLiteral("LI"));
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("ALICE"));
    w->view(false);
    QVERIFY(!KelvaronForm->MasterFind->isVisible());
    QCOMPARE(testing::Window::listed(KelvaronForm->DetailQuery), all);
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("ALICE"));
    QVERIFY(!testing::Window::listed(KelvaronForm->MasterQuery).isEmpty());
}

void TestFind::noMatchLeavesNothingToActOn()
{
    w->connectAs();
    find(QStringLiteral("NOBODY"));
    QCOMPARE(KelvaronForm->MasterQuery->recordCount(), 0);
    for (int key : {int(Qt::Key_S), int(Qt::Key_G), int(Qt::Key_R)})
        w->key(key);
    QVERIFY(w->statements().isEmpty());
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
    // In the field, Ctrl+X and Ctrl+U edit the text and change no privilege.
    find(QStringLiteral("AL"));
    KelvaronForm->MasterFind->selectAll();
    QTest::keyClick(KelvaronForm->MasterFind, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(KelvaronForm->MasterFind->text(), QString());
    for (int key : {int(Qt::Key_S), int(Qt::Key_U), int(Qt::Key_G), int(Qt::Key_R)})
        QTest::keyClick(KelvaronForm->MasterFind, Qt::Key(key), Qt::ControlModifier);
    QVERIFY(w->statements().isEmpty());
    find(QStringLiteral("NOBODY"));
    // Saving still offers the whole database, but no current name to save.
    w->ui().saveAs.clear();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w->ui().saveFilters, QStringList{QStringLiteral("The whole database (*.sql)")});
}

void TestFind::noMatchKeepsTheCurrentNames_data()
{
    QTest::addColumn<bool>("detail");
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("left list, Esc") << false << false;
    QTest::newRow("right list, Esc") << true << false;
    QTest::newRow("left list, emptied and Enter") << false << true;
    QTest::newRow("right list, emptied and Enter") << true << true;
}

// A find that shows nothing, closed or emptied, leaves both lists where they stood: the next key
// acts on the names the user chose.
void TestFind::noMatchKeepsTheCurrentNames()
{
    QFETCH(bool, detail);
    QFETCH(bool, byEnter);
    w->connectAs();
    w->place(QStringLiteral("FRED"), QStringLiteral("V_ORDERS"));
    platform::DataGrid *grid = detail ? KelvaronForm->DetailGrid : KelvaronForm->MasterGrid;
    QLineEdit *field = detail ? KelvaronForm->DetailFind : KelvaronForm->MasterFind;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("qq"));
    QCOMPARE((detail ? KelvaronForm->DetailQuery : KelvaronForm->MasterQuery)->recordCount(), 0);
    if (byEnter) {
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        QTest::keyClick(field, Qt::Key_Escape);
    }
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("FRED"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("V_ORDERS"));
    QCOMPARE(testing::flags(), QStringLiteral("S----"));
    // Ctrl+S takes FRED's SELECT on V_ORDERS, nobody else's.
    w->key(Qt::Key_S);
    QCOMPARE(w->statements(), QStringList{QStringLiteral("REVOKE SELECT ON V_ORDERS FROM FRED")});
}

void TestFind::typeToJumpAndTheCopyDialog()
{
    w->connectAs();
    find(QStringLiteral("A"));
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_B);
    // Type-to-jump goes within the names shown (ALFRED, ALICE, SYSDBA): B lands on SYSDBA.
    QCOMPARE(current(KelvaronForm->MasterQuery), QStringLiteral("SYSDBA"));
    testing::moveTo(KelvaronForm->MasterQuery, QStringLiteral("ALICE"));
    w->answerCopy({}, false);
    KelvaronForm->UserCopyItem->trigger();
    QVERIFY(w->copyCandidates.contains(QStringLiteral("BOB")));
    QVERIFY(w->copyCandidates.contains(QStringLiteral("fred")));
}

QTEST_MAIN(TestFind)
#include "test_find.moc"
