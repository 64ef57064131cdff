#pragma once

#include "forms/ProgramForms.h"
#include "platform/Application.h"
#include "platform/Connection.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/Errors.h"
#include "support/Database.h"

#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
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
// The centre of a cell of a grid, and a click on it as the user makes one.
QPoint cellCentre(platform::DataGrid *grid, int row, int column);
void clickCell(platform::DataGrid *grid, int row, int column = 0);
// The main window's current detail flags as one string, "-" for an empty flag ("S--D-").
QString flags();
// The letter of one of them (1 SELECT ... 5 EXECUTE), empty for none.
QString flag(int n);
// Both lists read again as the window does when idle: on the background reader, the result
// applied when it comes. Waits for it.
void reread();

struct Box
{
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool defaultNo = false; // a question whose default is No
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
    // The save dialog: the file to answer (empty cancels) and which of its filters; the filters
    // it offered.
    QString saveAs;
    int saveFilter = 0;
    QStringList saveFilters;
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
    QString saveFileName(const QString &caption, const QStringList &filters, QString *chosenFilter) override;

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
    // Waits until the lists have loaded, unless told not to.
    void choose(const QString &alias, const QString &user = QStringLiteral("SYSDBA"),
                const QString &password = QStringLiteral("masterkey"), bool cancel = false, bool waitForLists = true);

    ScriptedUi ui;
    QStringList statements; // every statement ChangeQuery executed

private:
    std::unique_ptr<ProgramForms> m_forms; // made last, destroyed first
};

// The one window fixture: a sandbox, a database made from a short fixture under the alias TEST,
// and the program's forms, shown. The suites drive the window through it as a user does.
class Window
{
public:
    explicit Window(const QStringList &statements = fixture(), const QString &file = QStringLiteral("test.fdb"));
    ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    // Chooses TEST and logs in as the user; the test fails unless the window connects without
    // a box.
    void connectAs(const QString &user = QStringLiteral("SYSDBA"));
    // The view switch as a click: By User or By Relation.
    void view(bool byUser);
    // Puts the left list on one name and the right list on another.
    void place(const QString &master, const QString &detail);
    // A key pressed in the left list (the window sees every key first); Ctrl by default.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier);
    // Answers the next copy dialogs: the entries named are chosen, then OK (or Cancel). What
    // each dialog listed is kept in copyCandidates, its label in copyLabel.
    void answerCopy(const QStringList &targets, bool ok = true);
    QStringList copyCandidates;
    QString copyLabel;
    bool copyOkEnabledAtShow = true;

    // Every privilege row on relations and procedures outside the system relations, with its
    // grant option and grantor: "USER RELATION CODE[/COLUMN] by GRANTOR[ G]", sorted.
    QStringList rows() const;
    // The same for every object kind, memberships included, rows without a grantor left out.
    QStringList everyRow() const;
    // The names a list holds, in order.
    static QStringList listed(const platform::DataSet *list);
    // Whether the catalogue knows the name as a stand-alone stored procedure.
    bool isProcedure(const QString &name) const;

    // The forms made again, as at a start of the program: the alias list is read afresh and
    // nothing recorded before is kept.
    void restart();

    Forms &forms() { return *m_forms; }
    ScriptedUi &ui() { return m_forms->ui; }
    QStringList &statements() { return m_forms->statements; }

    Sandbox sandbox;
    const QString db;

private:
    std::unique_ptr<Forms> m_forms;
};

} // namespace testing
