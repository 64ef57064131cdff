#pragma once

#include "platform/Application.h"
#include "platform/Connection.h"
#include "platform/DataSet.h"
#include "platform/Errors.h"
#include "support/Database.h"

#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

class QDialog;

// What the tests share: a private folder per test process with its own alias file, real
// Firebird databases made from short SQL fixtures, scripted answers for the modal boxes, and
// the program's four forms created as the program creates them.
namespace testing {

// Moves a dataset to the row holding name, walking from the first row.
void moveTo(platform::DataSet *dataSet, const QString &name);
// The name in a dataset's current row.
QString current(platform::DataSet *dataSet);
// The main window's current detail flags as one string, "-" for an empty flag ("S--D-").
QString flags();

struct Box
{
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

class ScriptedUi : public platform::Ui
{
public:
    ScriptedUi() { platform::setUi(this); }
    ~ScriptedUi() override { platform::setUi(nullptr); }

    QList<Box> boxes; // every box shown, error boxes included
    QList<QMessageBox::StandardButton> answers; // for message boxes; OK when none is left
    QList<std::optional<QString>> inputs; // for input boxes; nullopt presses Cancel
    QList<QPair<QString, QString>> inputBoxes; // caption and prompt of each input box shown
    QStringList modalsShown; // object names of the dialogs shown modally
    QStringList menusShown;
    // Runs while each question (a box whose default is No) is open, before it is answered.
    std::function<void()> onAsk;
    // Answers a modal dialog (shown while the answer runs); absent: About is closed with OK,
    // any other dialog is cancelled.
    std::function<int(QDialog *)> onModal;
    QString menuChoice; // the object name of the menu item to choose; empty closes the menu
    // Long commands: the total of statements the progress was asked about, and the statement
    // before which Cancel is pressed (-1: never).
    int progressTotal = 0;
    int cancelBefore = -1;
    bool progressEnded = false;

    void errorBox(const QString &caption, const QString &text) override;
    QMessageBox::StandardButton messageBox(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton askDefaultNo(const QString &caption, const QString &text) override;
    bool progress(int done, int total) override;
    void endProgress() override { progressEnded = true; }
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override;
    int execModal(QDialog *dialog) override;
    void execMenu(QMenu *menu, const QPoint &globalPos) override;

    QStringList texts() const;
};

// The four forms, created hidden in the program's order, and destroyed in reverse.
class Forms
{
public:
    Forms();
    ~Forms();
    // Shows the main window (its show handler fills the alias list and shows About).
    void show();
    // Chooses an alias as the user does and answers the login dialog; cancel = true cancels.
    void choose(const QString &alias, const QString &user = QStringLiteral("SYSDBA"),
                const QString &password = QStringLiteral("masterkey"), bool cancel = false);

    ScriptedUi ui;
    QStringList statements; // every statement ChangeQuery executed
};

} // namespace testing
