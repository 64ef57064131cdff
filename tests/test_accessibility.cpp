// What assistive technology reads from the main window, through Qt's accessibility
// interfaces: the lists and navigators by the captions above them, the picture buttons by
// their tooltips and each flag cell as a sentence.

#include "forms/PrivEdit.h"
#include "support/Support.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <QToolButton>
#include <memory>

using testing::moveTo;

namespace {

// Asks QAccessible for the names of the form's widgets and grid cells instead of reading captions
// directly, so the comparisons see what a screen reader is given. The tests connect through the
// TEST alias where they need data, reach the widgets through the global KelvaronForm and compare
// the names with literal texts. A missing interface or cell becomes a marker text such as "<no
// interface>", so a gap shows as a readable mismatch and not as a null dereference. The
// data-driven tests cover both views, because the master and detail grids swap their contents
// between them.
QString accessibleName(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Collects the names in the order First, Prior, Next, Last. The expected lists in the tests are
// written in the same order, so a change here has to be made there too.
QStringList buttonNames(platform::Navigator *navigator)
{
    QStringList names;
    for (auto b :
         {platform::Navigator::First, platform::Navigator::Prior, platform::Navigator::Next, platform::Navigator::Last})
        names << accessibleName(navigator->button(b));
    return names;
}

// The texts of the cells of one row of a grid, read as a screen reader reads them.
QStringList rowTexts(platform::DataGrid *grid, int row)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
    // tableInterface() is null for an interface that is not a table, so both that case and a
    // missing interface end in the marker row below.
    QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
    if (!table)
        return {QStringLiteral("<no table interface>")};
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        QAccessibleInterface *cell = table->cellAt(row, column);
        // A missing cell still adds an entry, which keeps the later texts at their column's
        // position in the list.
        texts << (cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>"));
    }
    return texts;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and for a data-driven one
// around each of its rows, so neither the view nor the connection chosen by one row reaches the
// next.
class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void namesBeforeConnecting();
    void namesFollowCaptions_data();
    void namesFollowCaptions();
    void flagCells_data();
    void flagCells();

private:
    std::unique_ptr<testing::Window> w;
};

void TestAccessibility::init()
{
    w = std::make_unique<testing::Window>(testing::fixture(), QStringLiteral("a11y.fdb"));
}

void TestAccessibility::cleanup()
{
    // Without this the assignment in init() would build the next window while the old one still
    // exists, because the new object is made before the old one is released.
    w.reset();
}

// No alias is chosen here: the names have to be right as soon as the window exists, in the by-user
// arrangement with users as master and relations as detail.
void TestAccessibility::namesBeforeConnecting()
{
    TKelvaronForm *f = KelvaronForm;
    QCOMPARE(accessibleName(f->MasterGrid), QStringLiteral("Users list"));
    QCOMPARE(accessibleName(f->DetailGrid), QStringLiteral("Relations list"));
    QCOMPARE(buttonNames(f->MasterNavigator), QStringList({"First user", "Prior user", "Next user", "Last user"}));
    QCOMPARE(buttonNames(f->DetailNavigator),
             QStringList({"First relation", "Prior relation", "Next relation", "Last relation"}));
    // The tooltip comparison ties the name to its source; the literal after it catches the case
    // where both are empty or wrong together.
    QCOMPARE(accessibleName(f->AboutButton), f->AboutButton->toolTip());
    QCOMPARE(accessibleName(f->AboutButton), QStringLiteral("Information"));
    QCOMPARE(accessibleName(f->ExitButton), QStringLiteral("Exit"));
    QCOMPARE(accessibleName(f->DBCombo), QStringLiteral("Database"));
}

void TestAccessibility::namesFollowCaptions_data()
{
    QTest::addColumn<bool>("byRelation");
    // Both words are singular and in lower case, because the test builds two forms from them:
    // "user" gives "Users list" for the grid and "First user" for a button.
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("detail");
    QTest::newRow("by user") << false << "user"
                             << "relation";
    QTest::newRow("by relation") << true << "relation"
                                 << "user";
}

void TestAccessibility::namesFollowCaptions()
{
    QFETCH(bool, byRelation);
    QFETCH(QString, master);
    QFETCH(QString, detail);
    TKelvaronForm *f = KelvaronForm;
    w->forms().choose(QStringLiteral("TEST"));
    QVERIFY(f->Database->connected());
    // Switch there and, for the by-user row, back again: the names follow every switch.
    QTest::mouseClick(f->ByTableRadio, Qt::LeftButton);
    if (!byRelation)
        QTest::mouseClick(f->ByUserRadio, Qt::LeftButton);
    // Confirms that the switch itself took place before any name is compared: "Users" in lower
    // case has to equal "user" plus "s".
    QCOMPARE(f->MasterLabel->text().toLower(), master + QLatin1Char('s'));

    // Turns "relation" into "Relations". at(0) needs a non-empty text, which both data rows
    // supply.
    auto plural = [](const QString &one) { return one.at(0).toUpper() + one.mid(1) + QLatin1Char('s'); };
    QCOMPARE(accessibleName(f->MasterGrid), plural(master) + QStringLiteral(" list"));
    QCOMPARE(accessibleName(f->DetailGrid), plural(detail) + QStringLiteral(" list"));
    const QStringList verbs{"First", "Prior", "Next", "Last"};
    QStringList masterButtons, detailButtons;
    for (const QString &verb : verbs) {
        masterButtons << verb + QLatin1Char(' ') + master;
        detailButtons << verb + QLatin1Char(' ') + detail;
    }
    QCOMPARE(buttonNames(f->MasterNavigator), masterButtons);
    QCOMPARE(buttonNames(f->DetailNavigator), detailButtons);
}

void TestAccessibility::flagCells_data()
{
    QTest::addColumn<bool>("byRelation");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("detail");
    // One text per grid column: the name first, then SELECT, UPDATE, INSERT, DELETE and EXECUTE.
    QTest::addColumn<QStringList>("texts");
    // The name cell of an object also tells its kind, as in "CUSTOMER, table", while the name cell
    // of a user in the by-relation rows is the bare name.
    QTest::newRow("relation of a user") << false << "FRED"
                                        << "CUSTOMER"
                                        << QStringList{"CUSTOMER, table",    "SELECT granted", "UPDATE not granted",
                                                       "INSERT not granted", "DELETE granted", "EXECUTE not granted"};
    QTest::newRow("procedure of a user") << false << "FRED"
                                         << "GET_ONE" << QStringList{"GET_ONE, procedure", "SELECT not granted",
                                                                     "UPDATE not granted", "INSERT not granted",
                                                                     "DELETE not granted", "EXECUTE granted"};
    QTest::newRow("user of a relation") << true << "ORDERS"
                                        << "ALICE"
                                        << QStringList{"ALICE",          "SELECT granted", "UPDATE granted",
                                                       "INSERT granted", "DELETE granted", "EXECUTE not granted"};
    // "fred" and "FRED" are two different users, so the row has to be found by its exact case.
    QTest::newRow("lower-case user of a relation") << true << "PARTS"
                                                   << "fred" << QStringList{"fred",
                                                                            "SELECT granted",
                                                                            "UPDATE not granted",
                                                                            "INSERT not granted",
                                                                            "DELETE not granted",
                                                                            "EXECUTE not granted"};
}

void TestAccessibility::flagCells()
{
    QFETCH(bool, byRelation);
    QFETCH(QString, master);
    QFETCH(QString, detail);
    QFETCH(QStringList, texts);
    TKelvaronForm *f = KelvaronForm;
    // Set before connecting, so the lists are loaded straight into the by-relation arrangement.
    if (byRelation)
        f->ByTableRadio->setChecked(true);
    w->forms().choose(QStringLiteral("TEST"));
    QVERIFY(f->Database->connected());
    moveTo(f->MasterQuery, master);
    moveTo(f->DetailQuery, detail);
    // Works because a record number of the dataset is also the row number in its grid, both
    // counted from zero.
    QCOMPARE(rowTexts(f->DetailGrid, f->DetailQuery->recNo()), texts);
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
