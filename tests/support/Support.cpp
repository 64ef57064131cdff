/*
 * Drives the program's real forms from a test, without a person at the screen. Window builds a
 * sandbox database, then Forms creates the forms with a ScriptedUi registered as the platform's
 * user interface. Boxes, dialogs and menus the program opens through that interface are recorded
 * there and answered from queues or hooks the test filled beforehand. The helpers move datasets,
 * click cells and wait for background reads by running the event loop. The forms are reached
 * through global pointers, so one set has to be gone before the next is made.
 */
#include "support/Support.h"

#include <QElapsedTimer>

#include "forms/CopyPriv.h"
#include "forms/DBLogin.h"
#include "forms/PrivEdit.h"
#include "forms/RolesForm.h"
#include "forms/TessmarkAbout.h"
#include "platform/Errors.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <firebird/Interface.h>
#include <ibase.h>

namespace testing {

// Stops at the first row whose first field equals the name. When none does, the loop runs to the
// end and the comparison fails the test. A failed QCOMPARE leaves just this helper, so the caller
// still runs on.
void moveTo(platform::DataSet *dataSet, const QString &name)
{
    dataSet->first();
    while (!dataSet->eof() && dataSet->field(0)->asString() != name)
        dataSet->next();
    QCOMPARE(dataSet->field(0)->asString(), name);
}

QPoint cellCentre(platform::DataGrid *grid, int row, int column)
{
    // visualRect works in viewport coordinates, which is why clickCell sends its click to the
    // viewport and not to the grid.
    return grid->visualRect(grid->model()->index(row, column)).center();
}

void clickCell(platform::DataGrid *grid, int row, int column)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, row, column));
}

QString current(platform::DataSet *dataSet)
{
    return dataSet->field(0)->asString();
}

void reread()
{
    KelvaronForm->startReread();
    QElapsedTimer clock;
    clock.start();
    // qWait keeps the event loop turning, so the reader's result can be delivered while this
    // waits. After 30 seconds it gives up with a warning, which by itself doesn't fail the test.
    while (KelvaronForm->rereadRunning() && clock.elapsed() < 30000)
        QTest::qWait(1);
    if (KelvaronForm->rereadRunning())
        qWarning("the background re-read did not end");
}

QString flag(int n)
{
    return KelvaronForm->heldLetter(KelvaronForm->DetailQuery->recNo(), catalogue::Flag(n));
}

QString flags()
{
    QString out;
    // Flags count from 1 up to and including flagCount. With SELECT and DELETE held, the five
    // positions read "S--D-".
    for (int i = 1; i <= catalogue::flagCount; ++i) {
        const QString v = KelvaronForm->heldLetter(KelvaronForm->DetailQuery->recNo(), catalogue::Flag(i));
        out += v.isEmpty() ? QStringLiteral("-") : v;
    }
    return out;
}

// ---- ScriptedUi -----------------------------------------------------------------------------

void ScriptedUi::errorBox(const QString &caption, const QString &text)
{
    boxes << Box{caption, text, QMessageBox::Critical, QMessageBox::Ok};
}

QMessageBox::StandardButton ScriptedUi::messageBox(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                                   QMessageBox::StandardButtons buttons)
{
    boxes << Box{caption, text, icon, buttons};
    // Message boxes and default-No questions draw on the same queue, so a test lists its answers
    // in the order the boxes will appear, whatever their kind.
    return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
}

// A question whose default is No is answered No unless the test scripted another answer.
QMessageBox::StandardButton ScriptedUi::askDefaultNo(const QString &caption, const QString &text)
{
    boxes << Box{caption, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, true};
    // The box is recorded before the hook and the answer is taken after it, so the hook can
    // inspect the question and still queue a reply.
    if (onAsk)
        onAsk();
    return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
}

bool ScriptedUi::progress(int done, int total)
{
    progressTotal = total;
    // False means Cancel. With cancelBefore at 3, the call with done = 3 returns false and the
    // calls before it return true.
    return done != cancelBefore;
}

bool ScriptedUi::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    inputBoxes << qMakePair(caption, prompt);
    // Both an empty queue and a nullopt entry cancel, and value is then left as the caller passed
    // it.
    if (inputs.isEmpty())
        return false;
    const std::optional<QString> answer = inputs.takeFirst();
    if (!answer)
        return false;
    value = *answer;
    return true;
}

int ScriptedUi::execModal(QDialog *dialog)
{
    modalsShown << dialog->objectName();
    // Clears the result of an earlier showing; a hook that returns dialog->result() without having
    // closed the dialog then reports a cancel.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    int result;
    // No nested event loop runs here, so the hook itself has to click the buttons. Its return
    // value is what the program receives.
    if (onModal)
        result = onModal(dialog);
    else
        result = dialog->objectName() == QLatin1String("TessmarkAboutForm") ? QDialog::Accepted : QDialog::Rejected;
    dialog->hide();
    return result;
}

QString ScriptedUi::saveFileName(const QString &, const QStringList &filters, QString *chosenFilter)
{
    saveFilters = filters;
    // value() yields an empty string when saveFilter lies outside the list, where indexing would
    // assert.
    if (chosenFilter)
        *chosenFilter = filters.value(saveFilter);
    return saveAs;
}

void ScriptedUi::execMenu(QMenu *menu, const QPoint &)
{
    menusShown << menu->objectName();
    if (menuChoice.isEmpty())
        return;
    // The menu itself isn't popped up. A disabled item is skipped without a word, so a test has to
    // check the effect of its choice.
    for (QAction *action : menu->actions()) {
        if (action->objectName() == menuChoice && action->isEnabled())
            action->trigger();
    }
}

QStringList ScriptedUi::texts() const
{
    QStringList out;
    for (const Box &box : boxes)
        out << box.text;
    return out;
}

// ---- Forms ----------------------------------------------------------------------------------

Forms::Forms() : m_forms(std::make_unique<ProgramForms>())
{
    // The form is the connection's context, so the lambda, which uses this object, is disconnected
    // when the form goes.
    QObject::connect(KelvaronForm->ChangeQuery, &platform::Query::executing, KelvaronForm,
                     [this](const QString &statement) {
                         statements << statement;
                         // KELVARON_TEST_SQL=1 prints every statement a test makes the window send.
                         if (qEnvironmentVariableIsSet("KELVARON_TEST_SQL"))
                             qDebug("SQL: %s", qPrintable(statement));
                     });
}

// Members are destroyed in reverse order of declaration: the forms go while statements and the
// scripted interface still exist.
Forms::~Forms() = default;

void Forms::show()
{
    KelvaronForm->show();
}

void Forms::choose(const QString &alias, const QString &user, const QString &password, bool cancel, bool waitForLists)
{
    const int index = KelvaronForm->DBCombo->findText(alias);
    if (index < 0)
        qFatal("alias %s is not in the list", qPrintable(alias));
    auto previous = ui.onModal;
    // Answers the login in place of the test's own hook and passes other dialogs on to it. The
    // lambda holds references to local variables, so it must be taken out again before this method
    // returns.
    ui.onModal = [&](QDialog *dialog) {
        if (dialog != LoginForm)
            return previous ? previous(dialog) : int(QDialog::Rejected);
        if (cancel)
            return int(QDialog::Rejected);
        LoginForm->UserNameEdit->setText(user);
        LoginForm->PasswordEdit->setText(password);
        LoginForm->OKButton->click();
        return LoginForm->result();
    };
    KelvaronForm->DBCombo->setCurrentIndex(index);
    // setCurrentIndex doesn't emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    emit KelvaronForm->DBCombo->activated(index);
    // Put back before the wait, so a dialog that opens during loading reaches the test's hook.
    ui.onModal = previous;
    if (!waitForLists)
        return;
    QElapsedTimer clock;
    clock.start();
    while (KelvaronForm->loading() && clock.elapsed() < 30000)
        QTest::qWait(1);
}

// ---- Window ---------------------------------------------------------------------------------

namespace {

QString databaseFor(Sandbox &sandbox, const QStringList &statements, const QString &file)
{
    // The alias file needs the finished path and must be written before the window is shown, as
    // that is when the alias list is filled.
    const QString db = sandbox.createDatabase(file, statements);
    sandbox.writeAliases({{QStringLiteral("TEST"), db}});
    return db;
}

} // namespace

Window::Window(const QStringList &statements, const QString &file)
    : db(databaseFor(sandbox, statements, file)), m_forms(std::make_unique<Forms>())
{
    m_forms->show();
}

void Window::restart()
{
    // The old set must go first. Its ScriptedUi unregisters the interface on destruction, and with
    // a plain assignment that would happen after the new one had registered. Scripted answers,
    // hooks and recorded boxes are lost with it, and references taken from ui() or statements() no
    // longer hold.
    m_forms.reset();
    m_forms = std::make_unique<Forms>();
    m_forms->show();
}

Window::~Window() = default;

void Window::connectAs(const QString &user)
{
    m_forms->choose(QStringLiteral("TEST"), user);
    QVERIFY2(KelvaronForm->Database->connected(), qPrintable(ui().texts().join(QLatin1Char('\n'))));
    // Looks at all boxes recorded so far, so boxes from earlier steps have to be cleared before
    // connecting again.
    QVERIFY2(ui().boxes.isEmpty(), qPrintable(ui().texts().join(QLatin1Char('\n'))));
}

void Window::view(bool byUser)
{
    (byUser ? KelvaronForm->ByUserRadio : KelvaronForm->ByTableRadio)->click();
}

void Window::place(const QString &master, const QString &detail)
{
    moveTo(KelvaronForm->MasterQuery, master);
    moveTo(KelvaronForm->DetailQuery, detail);
}

void Window::key(int key, Qt::KeyboardModifiers modifiers)
{
    KelvaronForm->MasterGrid->setFocus();
    // The cast selects the overload for key codes; a plain int would convert to the one taking a
    // char.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key(key), modifiers);
}

void Window::answerCopy(const QStringList &targets, bool ok)
{
    // The hook outlives this call, so targets and ok are captured by value. It stays in place
    // until replaced, and meanwhile accepts dialogs other than the copy dialog, unlike the default
    // in execModal.
    ui().onModal = [this, targets, ok](QDialog *dialog) {
        if (dialog != CopyForm)
            return int(QDialog::Accepted);
        copyLabel = CopyForm->CopyLabel->text();
        // Read before the loop below selects anything, since a selection may change the button.
        copyOkEnabledAtShow = CopyForm->OKButton->isEnabled();
        copyCandidates.clear();
        for (int i = 0; i < CopyForm->CopyList->count(); ++i) {
            QListWidgetItem *item = CopyForm->CopyList->item(i);
            copyCandidates << item->text();
            // A target that isn't listed is passed over silently; compare copyCandidates to notice
            // it.
            if (targets.contains(item->text()))
                item->setSelected(true);
        }
        (ok ? CopyForm->OKButton : CopyForm->CancelButton)->click();
        return CopyForm->result();
    };
}

QStringList Window::rows() const
{
    // Each call attaches afresh and so sees committed changes. The fixture's first grant reads
    // "ALICE CUSTOMER S by SYSDBA". Joining '/' to a NULL column name gives NULL, which COALESCE
    // turns into nothing, so whole-relation grants carry no column part.
    return Check(db).rows(QStringLiteral(
        "SELECT TRIM(RDB$USER) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$PRIVILEGE) "
        "|| COALESCE('/' || TRIM(RDB$FIELD_NAME), '') || ' by ' || COALESCE(TRIM(RDB$GRANTOR), '-') "
        "|| IIF(RDB$GRANT_OPTION > 0, ' G', '') FROM RDB$USER_PRIVILEGES "
        "WHERE RDB$OBJECT_TYPE IN (0, 5) AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
        "AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$' ORDER BY 1"));
}

QStringList Window::everyRow() const
{
    return Check(db).rows(QStringLiteral(
        "SELECT TRIM(RDB$USER) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$PRIVILEGE) "
        "|| COALESCE('/' || TRIM(RDB$FIELD_NAME), '') || ' by ' || TRIM(RDB$GRANTOR) "
        "|| IIF(RDB$GRANT_OPTION > 0, ' G', '') FROM RDB$USER_PRIVILEGES "
        "WHERE RDB$GRANTOR IS NOT NULL AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
        "AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$' ORDER BY 1"));
}

QStringList Window::listed(const platform::DataSet *list)
{
    QStringList out;
    // Reads by row number, which leaves the dataset's current row where it was.
    for (int r = 0; r < list->recordCount(); ++r)
        out << list->valueAt(r, 0);
    return out;
}

bool Window::isProcedure(const QString &name) const
{
    // The name goes into the SQL text, so quotes in it are doubled: O'X becomes O''X. The package
    // condition leaves out procedures that belong to a package.
    return !Check(db)
                .rows(QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = '%1' "
                                     "AND RDB$PACKAGE_NAME IS NULL")
                          .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''"))))
                .isEmpty();
}

} // namespace testing
