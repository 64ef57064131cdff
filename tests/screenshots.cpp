// Takes the README's pictures of the real window on the demo database, from the X screen the
// program runs on (scripts/screenshots.sh starts it under Xvfb):
//   screenshots OUT_DIR ALIAS [EMPLOYEE_ALIAS]
// by-user.png, by-relation.png, edit-menu.png, copy-dialog.png and roles-dialog.png; with the
// example employee
// database, cells.png (a greyed cell's tooltip) and find.png (the find field). The About and login
// dialogs are answered without being shown; the edit menu and the copy dialog are shown as
// the program shows them and closed again once they are on the screen.

#include "forms/CopyPriv.h"
#include "forms/DBLogin.h"
#include "forms/PrivEdit.h"
#include "forms/ProgramForms.h"
#include "forms/RolesForm.h"
#include "forms/TessmarkAbout.h"
#include "platform/Application.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <cstdio>

namespace {

QString g_out;
bool g_ok = true;

void settle()
{
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
}

// What is on the screen inside the bounding box of the given windows.
void shoot(const QString &name, const QList<QWidget *> &windows)
{
    settle();
    QRect area;
    for (QWidget *w : windows)
        area |= w->frameGeometry();
    const QPixmap picture
        = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = QDir(g_out).filePath(name);
    if (picture.isNull() || !picture.save(file, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
        g_ok = false;
        return;
    }
    std::printf("%s %dx%d\n", qPrintable(file), picture.width(), picture.height());
}

class ShootingUi : public platform::Ui
{
public:
    int execModal(QDialog *dialog) override
    {
        if (dialog == LoginForm) {
            LoginForm->UserNameEdit->setText(QStringLiteral("SYSDBA"));
            LoginForm->PasswordEdit->setText(QStringLiteral("masterkey"));
            return QDialog::Accepted;
        }
        if (dialog == CopyForm) {
            CopyForm->show();
            if (!QTest::qWaitForWindowExposed(CopyForm))
                g_ok = false;
            if (CopyForm->CopyList->count() > 1) {
                CopyForm->CopyList->item(0)->setSelected(true);
                CopyForm->CopyList->item(1)->setSelected(true);
            }
            shoot(QStringLiteral("copy-dialog.png"), {KelvaronForm, CopyForm});
            CopyForm->hide();
        }
        if (dialog == RolesForm) {
            RolesForm->show();
            if (!QTest::qWaitForWindowExposed(RolesForm))
                g_ok = false;
            shoot(QStringLiteral("roles-dialog.png"), {KelvaronForm, RolesForm});
            RolesForm->hide();
        }
        return QDialog::Rejected; // the About dialog, and the copy and roles dialogs cancelled
    }

    void execMenu(QMenu *menu, const QPoint &globalPos) override
    {
        menu->popup(globalPos);
        if (!QTest::qWaitForWindowExposed(menu))
            g_ok = false;
        shoot(QStringLiteral("edit-menu.png"), {KelvaronForm, menu});
        menu->hide();
    }
};

void moveTo(platform::DataSet *dataSet, const QString &name)
{
    dataSet->first();
    while (!dataSet->eof() && dataSet->field(0)->asString() != name)
        dataSet->next();
}

bool choose(const QString &alias)
{
    const int index = KelvaronForm->DBCombo->findText(alias);
    if (index < 0) {
        std::fprintf(stderr, "screenshots: no alias %s\n", qPrintable(alias));
        return false;
    }
    KelvaronForm->DBCombo->setCurrentIndex(index);
    emit KelvaronForm->DBCombo->activated(index);
    // The lists load in the background after the login.
    QDeadlineTimer deadline(20000);
    while (KelvaronForm->loading() && !deadline.hasExpired())
        QTest::qWait(10);
    if (!KelvaronForm->Database->connected() || KelvaronForm->loading()) {
        std::fprintf(stderr, "screenshots: cannot connect to %s\n", qPrintable(alias));
        return false;
    }
    return true;
}

bool shootCells(const QString &alias)
{
    QTest::mouseClick(KelvaronForm->ByUserRadio, Qt::LeftButton);
    if (!choose(alias))
        return false;
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("ANNA"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("EMPLOYEE"));
    const int update = 2;
    KelvaronForm->DetailGrid->setSelectedIndex(update);
    KelvaronForm->DetailGrid->setFocus();
    settle();
    const QModelIndex cell = KelvaronForm->DetailGrid->model()->index(KelvaronForm->DetailQuery->recNo(), update);
    const QPoint at
        = KelvaronForm->DetailGrid->viewport()->mapToGlobal(KelvaronForm->DetailGrid->visualRect(cell).center());
    QToolTip::showText(at, cell.data(Qt::ToolTipRole).toString(), KelvaronForm->DetailGrid);
    settle();
    QList<QWidget *> windows{KelvaronForm};
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QTipLabel"))
            windows << w;
    }
    shoot(QStringLiteral("cells.png"), windows);
    QToolTip::hideText();

    // Find in the relation list: "emp" shows the names holding EMP.
    KelvaronForm->DetailGrid->setFocus();
    QTest::keyClick(KelvaronForm->DetailGrid, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(KelvaronForm->DetailFind, QStringLiteral("emp"));
    shoot(QStringLiteral("find.png"), {KelvaronForm});
    QTest::keyClick(KelvaronForm->DetailFind, Qt::Key_Escape);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: screenshots OUT_DIR ALIAS [EMPLOYEE_ALIAS]\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    const QString alias = QString::fromLocal8Bit(argv[2]);
    ShootingUi ui;
    platform::setUi(&ui);

    const ProgramForms forms;
    KelvaronForm->show();
    if (!QTest::qWaitForWindowExposed(KelvaronForm)) {
        std::fprintf(stderr, "screenshots: the window did not come up\n");
        return 1;
    }
    KelvaronForm->activateWindow();

    if (!choose(alias))
        return 1;

    // By user: FRED's privileges, on the relation he may select and insert into.
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("FRED"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("ORDERS"));
    KelvaronForm->DetailGrid->setSelectedIndex(1);
    KelvaronForm->DetailGrid->setFocus();
    shoot(QStringLiteral("by-user.png"), {KelvaronForm});

    // The edit menu, opened on the user list, where every command applies, after a toggle it
    // offers to take back (and then takes back).
    KelvaronForm->DetailGrid->setFocus();
    QTest::keyClick(KelvaronForm->DetailGrid, Qt::Key_I, Qt::ControlModifier);
    const QRect fred = KelvaronForm->MasterGrid->visualRect(
        KelvaronForm->MasterGrid->model()->index(KelvaronForm->MasterQuery->recNo(), 0));
    KelvaronForm->MasterGrid->setFocus();
    KelvaronForm->popupGridMenu(KelvaronForm->MasterGrid,
                                KelvaronForm->MasterGrid->viewport()->mapToGlobal(fred.center()));

    KelvaronForm->DetailGrid->setFocus();
    QTest::keyClick(KelvaronForm->DetailGrid, Qt::Key_Z, Qt::ControlModifier);

    // The copy dialog: FRED's privileges on ORDERS to other users.
    KelvaronForm->UserCopyItem->trigger();

    // The roles dialog: FRED's roles.
    KelvaronForm->RolesItem->trigger();

    // By relation: who holds what on ORDERS.
    QTest::mouseClick(KelvaronForm->ByTableRadio, Qt::LeftButton);
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("ORDERS"));
    moveTo(KelvaronForm->DetailQuery, QStringLiteral("FRED"));
    KelvaronForm->DetailGrid->setFocus();
    shoot(QStringLiteral("by-relation.png"), {KelvaronForm});

    // The employee database: ANNA's rights on EMPLOYEE, with the tooltip of the UPDATE she has
    // through HR_CLERK.
    if (argc == 4 && !shootCells(QString::fromLocal8Bit(argv[3])))
        return 1;

    platform::setUi(nullptr);
    return g_ok ? 0 : 1;
}
