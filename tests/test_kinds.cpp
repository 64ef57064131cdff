// Every kind of object a right is granted on, through the real window: tables, views,
// procedures, functions, packages, sequences and exceptions, five of them called T1. Each row is
// known by its kind and name, shows its rights in the flag its kind takes, and every command
// sends its kind's form of the statement.

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "support/Support.h"

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using testing::current;
using testing::flags;

class TestKinds : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsAndFlags_data();
    void listsAndFlags();
    void keysSendTheKindsForm_data();
    void keysSendTheKindsForm();
    void copiesGoBetweenKindsThatTakeTheSameRights_data();
    void copiesGoBetweenKindsThatTakeTheSameRights();
    void newUsersTakeTheKindsRight();
    void aRowIsFoundByKindAndName();

private:
    // Puts the relation list on the object of that kind and name, the user list on the user.
    void place(const QString &user, const QString &object);
    // "NAME|K" for each row of a list.
    static QStringList kinded(const platform::DataSet *list);
    // Every row on the objects of the kinds beyond tables, views and procedures:
    // "USER TYPE:NAME CODE", sorted.
    QStringList otherKindsRows() const;

    std::unique_ptr<testing::Window> w;
};

void TestKinds::init()
{
    QStringList statements = testing::fixture();
    statements << QStringLiteral("CREATE TABLE T1 (ID INTEGER)")
               << QStringLiteral("CREATE FUNCTION T1 RETURNS INTEGER AS BEGIN RETURN 1; END")
               << QStringLiteral("CREATE PACKAGE T1 AS BEGIN PROCEDURE P; END")
               << QStringLiteral("CREATE PACKAGE BODY T1 AS BEGIN PROCEDURE P AS BEGIN END END")
               << QStringLiteral("CREATE SEQUENCE T1") << QStringLiteral("CREATE EXCEPTION T1 'late'")
               << QStringLiteral("CREATE FUNCTION F_TWO RETURNS INTEGER AS BEGIN RETURN 2; END")
               << QStringLiteral("CREATE PACKAGE K_TWO AS BEGIN PROCEDURE P; END")
               << QStringLiteral("CREATE PACKAGE BODY K_TWO AS BEGIN PROCEDURE P AS BEGIN END END")
               << QStringLiteral("CREATE SEQUENCE S_TWO") << QStringLiteral("CREATE EXCEPTION E_TWO 'early'")
               << QStringLiteral("GRANT SELECT ON T1 TO ALICE")
               << QStringLiteral("GRANT EXECUTE ON FUNCTION T1 TO ALICE")
               << QStringLiteral("GRANT USAGE ON EXCEPTION T1 TO ALICE")
               << QStringLiteral("GRANT USAGE ON SEQUENCE T1 TO FRED")
               << QStringLiteral("GRANT EXECUTE ON PACKAGE T1 TO FRED")
               // Nobody but the owner holds anything on these: they are not listed.
               << QStringLiteral("REVOKE USAGE ON SEQUENCE T1 FROM SYSDBA")
               << QStringLiteral("REVOKE EXECUTE ON FUNCTION F_TWO FROM SYSDBA")
               << QStringLiteral("REVOKE EXECUTE ON PACKAGE K_TWO FROM SYSDBA")
               << QStringLiteral("REVOKE USAGE ON SEQUENCE S_TWO FROM SYSDBA")
               << QStringLiteral("REVOKE USAGE ON EXCEPTION E_TWO FROM SYSDBA");
    w = std::make_unique<testing::Window>(statements, QStringLiteral("kinds.fdb"));
}

void TestKinds::cleanup()
{
    w.reset();
}

QStringList TestKinds::kinded(const platform::DataSet *list)
{
    QStringList out;
    for (int r = 0; r < list->recordCount(); ++r)
        out << list->valueAt(r, 0) + QLatin1Char('|') + list->kindAt(r);
    return out;
}

void TestKinds::place(const QString &user, const QString &object)
{
    const QString name = object.section(QLatin1Char('|'), 0, 0);
    const QString kind = object.section(QLatin1Char('|'), 1);
    platform::DataSet *relations = KelvaronForm->relationSet();
    const int row = relations->rowOf(name, kind);
    QVERIFY2(row >= 0, qPrintable(object));
    testing::moveTo(KelvaronForm->userSet(), user);
    if (relations == KelvaronForm->MasterQuery) {
        relations->moveTo(row);
        testing::moveTo(KelvaronForm->userSet(), user);
    } else {
        relations->moveTo(row);
    }
    QCOMPARE(current(KelvaronForm->userSet()), user);
    QCOMPARE(relations->valueAt(relations->recNo(), 0) + QLatin1Char('|') + relations->kindAt(relations->recNo()),
             object);
}

QStringList TestKinds::otherKindsRows() const
{
    return testing::Check(w->db).rows(
        QStringLiteral("SELECT TRIM(RDB$USER) || ' ' || RDB$OBJECT_TYPE || ':' || TRIM(RDB$RELATION_NAME) || ' ' "
                       "|| TRIM(RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES WHERE RDB$OBJECT_TYPE IN (7, 14, 15, 18) "
                       "AND RDB$USER <> 'SYSDBA' AND RDB$USER <> 'PUBLIC' ORDER BY 1"));
}

// Each kind is its own row, with its tile and its kind read aloud; the fifth flag is X on
// functions and packages, G on sequences and exceptions, and reads EXECUTE or USAGE.
void TestKinds::listsAndFlags_data()
{
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("shown"); // the flags of the detail row
    QTest::addColumn<QString>("fifth"); // the fifth cell read aloud
    QTest::addColumn<QString>("menu"); // the privilege menu's item on the fifth flag
    QTest::newRow("table") << true << "ALICE"
                           << "T1|T"
                           << "S----"
                           << "EXECUTE not granted"
                           << "EXECUTE";
    QTest::newRow("function") << true << "ALICE"
                              << "T1|F"
                              << "----X"
                              << "EXECUTE granted"
                              << "EXECUTE";
    QTest::newRow("exception") << true << "ALICE"
                               << "T1|E"
                               << "----G"
                               << "USAGE granted"
                               << "USAGE";
    QTest::newRow("package, by relation") << false << "FRED"
                                          << "T1|K"
                                          << "----X"
                                          << "EXECUTE granted"
                                          << "EXECUTE";
    QTest::newRow("sequence, by relation") << false << "FRED"
                                           << "T1|S"
                                           << "----G"
                                           << "USAGE granted"
                                           << "USAGE";
    QTest::newRow("a sequence not held") << true << "ALICE"
                                         << "T1|S"
                                         << "-----"
                                         << "USAGE not granted"
                                         << "USAGE";
}

void TestKinds::listsAndFlags()
{
    QFETCH(bool, byUser);
    QFETCH(QString, user);
    QFETCH(QString, object);
    QFETCH(QString, shown);
    QFETCH(QString, fifth);
    QFETCH(QString, menu);
    w->connectAs();
    w->view(byUser);
    // No object of the server's own, none nobody holds a right on; a table and a view told
    // apart; the five T1 each a row of its own, in kind order.
    QCOMPARE(kinded(KelvaronForm->relationSet()),
             QStringList({"ADD_ONE|P", "CUSTOMER|T", "GET_ONE|P", "ORDERS|T", "PARTS|T", "T1|E", "T1|F", "T1|K", "T1|S",
                          "T1|T", "V_ORDERS|V"}));
    place(user, object);
    QCOMPARE(flags(), shown);

    platform::DataGrid *grid = KelvaronForm->DetailGrid;
    const int row = KelvaronForm->DetailQuery->recNo();
    const QModelIndex fifthCell = grid->model()->index(row, int(catalogue::Flag::Execute));
    QCOMPARE(fifthCell.data(Qt::AccessibleTextRole).toString(), fifth);
    platform::DataGrid *relationGrid = byUser ? grid : KelvaronForm->MasterGrid;
    const QModelIndex nameCell = relationGrid->model()->index(KelvaronForm->relationSet()->recNo(), 0);
    QCOMPARE(nameCell.data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("T1, ") + catalogue::kindText(object.back()));
    QVERIFY(!nameCell.data(Qt::DecorationRole).value<QIcon>().isNull());
    // The user list shows names only.
    platform::DataGrid *userGrid = byUser ? KelvaronForm->MasterGrid : grid;
    const QModelIndex userCell = userGrid->model()->index(KelvaronForm->userSet()->recNo(), 0);
    QCOMPARE(userCell.data(Qt::AccessibleTextRole).toString(), user);
    QVERIFY(userCell.data(Qt::DecorationRole).isNull());

    grid->setSelectedIndex(int(catalogue::Flag::Execute));
    QVERIFY(platform::dispatch([] { KelvaronForm->PrivilegeMenuPopup(); }));
    QCOMPARE(KelvaronForm->PrivilegeItem->text(), menu);
    QCOMPARE(KelvaronForm->PrivilegeItem->isEnabled(), object.back() != QLatin1Char('T'));
}

// The keys act on the row's kind: Ctrl+X toggles EXECUTE or USAGE, Ctrl+G and Ctrl+R send the
// kind's one statement; a table key on another kind sends nothing.
void TestKinds::keysSendTheKindsForm_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("shownAfter");
    const int x = Qt::Key_X;
    const int g = Qt::Key_G;
    const int r = Qt::Key_R;
    QTest::newRow("grant on a function") << "FRED"
                                         << "T1|F" << x << QStringList{"GRANT EXECUTE ON FUNCTION T1 TO FRED"}
                                         << "----X";
    QTest::newRow("revoke on a sequence")
        << "FRED"
        << "T1|S" << x << QStringList{"REVOKE USAGE ON SEQUENCE T1 FROM FRED"} << "-----";
    QTest::newRow("grant on an exception")
        << "FRED"
        << "T1|E" << x << QStringList{"GRANT USAGE ON EXCEPTION T1 TO FRED"} << "----G";
    QTest::newRow("revoke on a package") << "FRED"
                                         << "T1|K" << x << QStringList{"REVOKE EXECUTE ON PACKAGE T1 FROM FRED"}
                                         << "-----";
    QTest::newRow("select on a sequence does nothing") << "FRED"
                                                       << "T1|S" << int(Qt::Key_S) << QStringList() << "----G";
    QTest::newRow("grant all on a sequence")
        << "ALICE"
        << "T1|S" << g << QStringList{"GRANT USAGE ON SEQUENCE T1 TO ALICE"} << "----G";
    QTest::newRow("grant all on a package")
        << "ALICE"
        << "T1|K" << g << QStringList{"GRANT EXECUTE ON PACKAGE T1 TO ALICE"} << "----X";
    QTest::newRow("revoke all on an exception")
        << "ALICE"
        << "T1|E" << r << QStringList{"REVOKE USAGE ON EXCEPTION T1 FROM ALICE"} << "-----";
    QTest::newRow("revoke all on a function")
        << "ALICE"
        << "T1|F" << r << QStringList{"REVOKE EXECUTE ON FUNCTION T1 FROM ALICE"} << "-----";
    QTest::newRow("revoke all on the table of that name")
        << "ALICE"
        << "T1|T" << r << QStringList{"REVOKE ALL ON T1 FROM ALICE"} << "-----";
}

void TestKinds::keysSendTheKindsForm()
{
    QFETCH(QString, user);
    QFETCH(QString, object);
    QFETCH(int, key);
    QFETCH(QStringList, statements);
    QFETCH(QString, shownAfter);
    w->connectAs();
    const QStringList before = otherKindsRows();
    place(user, object);
    w->key(key);
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
    QCOMPARE(w->statements(), statements);
    // The list stays on the same kind of T1, whose flags show what the server now holds.
    QCOMPARE(current(KelvaronForm->userSet()), user);
    platform::DataSet *relations = KelvaronForm->relationSet();
    QCOMPARE(relations->valueAt(relations->recNo(), 0) + QLatin1Char('|') + relations->kindAt(relations->recNo()),
             object);
    QCOMPARE(flags(), shownAfter);
    // Nothing on another T1 moved.
    if (object.back() == QLatin1Char('T')) {
        QCOMPARE(otherKindsRows(), before);
    }
}

// A function's rights copy to procedures, functions and packages, a sequence's to sequences and
// exceptions, those nobody holds a right on included; each target gets its own kind's form.
void TestKinds::copiesGoBetweenKindsThatTakeTheSameRights_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("candidates"); // "NAME|K"
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("function to a package and a procedure")
        << "ALICE"
        << "T1|F" << QStringList{"ADD_ONE|P", "F_TWO|F", "GET_ONE|P", "K_TWO|K", "T1|K"}
        << QStringList{"T1|K", "GET_ONE|P"}
        << QStringList{"GRANT EXECUTE ON PROCEDURE GET_ONE TO ALICE", "GRANT EXECUTE ON PACKAGE T1 TO ALICE"};
    QTest::newRow("sequence to an exception and a sequence")
        << "FRED"
        << "T1|S" << QStringList{"E_TWO|E", "S_TWO|S", "T1|E"} << QStringList{"T1|E", "S_TWO|S"}
        << QStringList{"GRANT USAGE ON SEQUENCE S_TWO TO FRED", "GRANT USAGE ON EXCEPTION T1 TO FRED"};
    QTest::newRow("table to tables and views only")
        << "ALICE"
        << "T1|T" << QStringList{"CUSTOMER|T", "ORDERS|T", "PARTS|T", "V_ORDERS|V"} << QStringList{"PARTS|T"}
        << QStringList{"GRANT SELECT ON PARTS TO ALICE"};
}

void TestKinds::copiesGoBetweenKindsThatTakeTheSameRights()
{
    QFETCH(QString, user);
    QFETCH(QString, source);
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, statements);
    w->connectAs();
    place(user, source);
    QStringList offered;
    QStringList readAloud;
    w->ui().onModal = [&](QDialog *dialog) {
        for (int i = 0; i < CopyForm->CopyList->count(); ++i) {
            QListWidgetItem *item = CopyForm->CopyList->item(i);
            const QString entry = item->text() + QLatin1Char('|') + item->data(Qt::UserRole).toString();
            offered << entry;
            item->setSelected(chosen.contains(entry));
            readAloud << item->data(Qt::AccessibleTextRole).toString();
        }
        CopyForm->OKButton->click();
        return dialog->result();
    };
    KelvaronForm->TableCopyItem->trigger();
    QCOMPARE(offered, candidates);
    QStringList expectedAloud;
    for (const QString &entry : candidates)
        expectedAloud << entry.section(QLatin1Char('|'), 0, 0) + QStringLiteral(", ")
                             + catalogue::kindText(entry.back());
    QCOMPARE(readAloud, expectedAloud);
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
    QCOMPARE(w->statements(), statements);
    // The targets that now hold a right are listed, each as its kind.
    for (const QString &target : chosen)
        QVERIFY2(kinded(KelvaronForm->relationSet()).contains(target), qPrintable(target));
}

// A new user's first right, and a copy to a new user, on one object: the kind's own form.
void TestKinds::newUsersTakeTheKindsRight()
{
    w->connectAs();
    place(QStringLiteral("FRED"), QStringLiteral("T1|S"));
    w->ui().inputs << QStringLiteral("NEWBIE");
    KelvaronForm->AddNewItem->trigger();
    QCOMPARE(w->statements(), QStringList{"GRANT USAGE ON SEQUENCE T1 TO NEWBIE"});
    QCOMPARE(current(KelvaronForm->userSet()), QStringLiteral("NEWBIE"));

    w->statements().clear();
    place(QStringLiteral("ALICE"), QStringLiteral("T1|F"));
    w->ui().inputs << QStringLiteral("COPIED");
    KelvaronForm->CopyNewItem->trigger();
    // Only the function's right, none of the table's or the exception's of the same name.
    QCOMPARE(w->statements(), QStringList{"GRANT EXECUTE ON FUNCTION T1 TO COPIED"});
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
}

// The view switch, the re-read of the lists and a command all keep the row of that kind, not
// the first row of the name.
void TestKinds::aRowIsFoundByKindAndName()
{
    w->connectAs();
    place(QStringLiteral("FRED"), QStringLiteral("T1|S"));
    auto currentObject = [] {
        platform::DataSet *relations = KelvaronForm->relationSet();
        return relations->valueAt(relations->recNo(), 0) + QLatin1Char('|') + relations->kindAt(relations->recNo());
    };
    w->view(false);
    QCOMPARE(currentObject(), QStringLiteral("T1|S"));
    QCOMPARE(current(KelvaronForm->DetailQuery), QStringLiteral("FRED"));
    QCOMPARE(flags(), QStringLiteral("----G"));
    KelvaronForm->RereadLists();
    QCOMPARE(currentObject(), QStringLiteral("T1|S"));
    w->view(true);
    QCOMPARE(currentObject(), QStringLiteral("T1|S"));
    QCOMPARE(flags(), QStringLiteral("----G"));

    // FRED's last right on the sequence goes: nobody holds one now, yet the row stays current
    // until the user moves off it, and the other T1 stay.
    w->key(Qt::Key_X);
    QCOMPARE(w->statements(), QStringList{"REVOKE USAGE ON SEQUENCE T1 FROM FRED"});
    QCOMPARE(currentObject(), QStringLiteral("T1|S"));
    KelvaronForm->RereadLists();
    QCOMPARE(currentObject(), QStringLiteral("T1|S"));
    QCOMPARE(flags(), QStringLiteral("-----"));
    // Moving off lets it go.
    QTest::keyClick(KelvaronForm->DetailGrid, Qt::Key_Up);
    KelvaronForm->RereadLists();
    QVERIFY(!kinded(KelvaronForm->relationSet()).contains(QStringLiteral("T1|S")));
    QVERIFY(kinded(KelvaronForm->relationSet()).contains(QStringLiteral("T1|K")));
}

QTEST_MAIN(TestKinds)
#include "test_kinds.moc"
