#include "support/Support.h"

#include "forms/CopyPriv.h"
#include "forms/DBLogin.h"
#include "forms/PrivEdit.h"
#include "forms/TessmarkAbout.h"
#include "platform/Errors.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <firebird/Interface.h>
#include <ibase.h>

namespace testing {

void moveTo(platform::DataSet *dataSet, const QString &name)
{
    dataSet->first();
    while (!dataSet->eof() && dataSet->field(0)->asString() != name)
        dataSet->next();
    QCOMPARE(dataSet->field(0)->asString(), name);
}

QString current(platform::DataSet *dataSet)
{
    return dataSet->field(0)->asString();
}

QString flags()
{
    QString out;
    for (int i = 1; i <= 5; ++i) {
        const QString v = KelvaronForm->DetailQuery->field(i)->asString();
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
    return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
}

// A question whose default is No is answered No unless the test scripted another answer.
QMessageBox::StandardButton ScriptedUi::askDefaultNo(const QString &caption, const QString &text)
{
    boxes << Box{caption, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No};
    if (onAsk)
        onAsk();
    return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
}

bool ScriptedUi::progress(int done, int total)
{
    progressTotal = total;
    return done != cancelBefore;
}

bool ScriptedUi::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    inputBoxes << qMakePair(caption, prompt);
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
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    int result;
    if (onModal)
        result = onModal(dialog);
    else
        result = dialog->objectName() == QLatin1String("TessmarkAboutForm") ? QDialog::Accepted : QDialog::Rejected;
    dialog->hide();
    return result;
}

void ScriptedUi::execMenu(QMenu *menu, const QPoint &)
{
    menusShown << menu->objectName();
    if (menuChoice.isEmpty())
        return;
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

Forms::Forms()
{
    platform::setApplicationTitle(QStringLiteral("Kelvaron"));
    KelvaronForm = new TKelvaronForm;
    CopyForm = new TCopyForm;
    LoginForm = new TLoginForm;
    TessmarkAboutForm = new TTessmarkAboutForm;
    QObject::connect(KelvaronForm->ChangeQuery, &platform::Query::executing, KelvaronForm,
                     [this](const QString &statement) {
                         statements << statement;
                         // KELVARON_TEST_SQL=1 prints every statement a test makes the window send.
                         if (qEnvironmentVariableIsSet("KELVARON_TEST_SQL"))
                             qDebug("SQL: %s", qPrintable(statement));
                     });
}

Forms::~Forms()
{
    delete TessmarkAboutForm;
    delete LoginForm;
    delete CopyForm;
    delete KelvaronForm;
    TessmarkAboutForm = nullptr;
    LoginForm = nullptr;
    CopyForm = nullptr;
    KelvaronForm = nullptr;
}

void Forms::show()
{
    KelvaronForm->show();
}

void Forms::choose(const QString &alias, const QString &user, const QString &password, bool cancel)
{
    const int index = KelvaronForm->DBCombo->findText(alias);
    if (index < 0)
        qFatal("alias %s is not in the list", qPrintable(alias));
    auto previous = ui.onModal;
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
    emit KelvaronForm->DBCombo->activated(index);
    ui.onModal = previous;
}

} // namespace testing
