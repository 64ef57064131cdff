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

QStringList fixture()
{
    return {
        QStringLiteral("CREATE TABLE CUSTOMER (ID INTEGER, NAME VARCHAR(20))"),
        QStringLiteral("CREATE TABLE ORDERS (ID INTEGER, CUSTOMER_ID INTEGER)"),
        QStringLiteral("CREATE TABLE PARTS (ID INTEGER)"),
        QStringLiteral("CREATE VIEW V_ORDERS AS SELECT ID FROM ORDERS"),
        QStringLiteral("CREATE PROCEDURE GET_ONE RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END"),
        QStringLiteral("CREATE PROCEDURE ADD_ONE AS BEGIN END"),
        QStringLiteral("GRANT SELECT ON CUSTOMER TO ALICE"),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ORDERS TO ALICE"),
        QStringLiteral("GRANT EXECUTE ON PROCEDURE ADD_ONE TO ALICE"),
        QStringLiteral("GRANT SELECT, DELETE ON CUSTOMER TO FRED"),
        QStringLiteral("GRANT SELECT ON V_ORDERS TO FRED"),
        QStringLiteral("GRANT EXECUTE ON PROCEDURE GET_ONE TO FRED"),
        QStringLiteral("GRANT SELECT ON PARTS TO \"fred\""),
    };
}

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

// ---- Sandbox ------------------------------------------------------------------------------

Sandbox::Sandbox()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary folder");
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    // The journal of the changes a test makes stays in the test's own folder.
    qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toUtf8());
}

void createEmptyDatabase(const QString &file, bool forcedWrites)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    try {
        IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_password, "masterkey");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        if (!forcedWrites)
            dpb->insertInt(&st, isc_dpb_force_write, 0);
        IProvider *provider = master->getDispatcher();
        IAttachment *att = provider->createDatabase(&st, file.toUtf8().constData(),
                                                    dpb->getBufferLength(&st), dpb->getBuffer(&st));
        att->detach(&st);
        provider->release();
        dpb->dispose();
    } catch (const FbException &e) {
        char buffer[1024];
        master->getUtilInterface()->formatStatus(buffer, sizeof buffer, e.getStatus());
        st.dispose();
        qFatal("cannot create %s: %s", qPrintable(file), buffer);
    }
    st.dispose();
}

QString Sandbox::createDatabase(const QString &name, const QStringList &statements)
{
    const QString file = path(name);
    QFile::remove(file);
    createEmptyDatabase(file);

    platform::Connection connection;
    connection.attach(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    for (const QString &statement : statements) {
        try {
            connection.execute(statement);
        } catch (const platform::EngineError &e) {
            qFatal("fixture statement failed: %s\n%s", qPrintable(statement), qPrintable(e.message()));
        }
    }
    connection.close();
    return file;
}

void Sandbox::writeAliases(const QString &text)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("kelvaron")));
    QFile file(m_dir.filePath(QStringLiteral("kelvaron/aliases.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the alias file");
    file.write(text.toUtf8());
}

void Sandbox::writeAliases(const QList<QPair<QString, QString>> &aliases)
{
    QString text;
    for (const auto &[alias, server] : aliases)
        text += QStringLiteral("[%1]\nTYPE=INTRBASE\nSERVER NAME=%2\n\n").arg(alias, server);
    writeAliases(text);
}

// ---- Check --------------------------------------------------------------------------------

Check::Check(const QString &database, const QString &user)
{
    m_connection.attach(database, user, QStringLiteral("masterkey"));
}

QStringList Check::rows(const QString &sql)
{
    const auto statement = m_connection.prepare(sql);
    QStringList out;
    for (const platform::Row &row : statement->run({}).rows)
        out << QStringList(row.begin(), row.end()).join(QLatin1Char('|'));
    return out;
}

bool Check::holds(const QString &grantee, const QString &relation, QChar code)
{
    for (const QString &entry : privileges(grantee)) {
        if (entry.section(QLatin1Char(':'), 0, 0) == relation)
            return entry.section(QLatin1Char(':'), 1).contains(code);
    }
    return false;
}

QStringList Check::privileges(const QString &grantee)
{
    const auto statement = m_connection.prepare(QStringLiteral(
        "SELECT RDB$RELATION_NAME, RDB$PRIVILEGE FROM RDB$USER_PRIVILEGES "
        "WHERE RDB$USER = ? AND RDB$OBJECT_TYPE IN (0, 5) AND RDB$USER_TYPE IN (8, 13) "
        "AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' "
        "AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$'"));
    QMap<QString, QString> codes;
    for (const platform::Row &row : statement->run({grantee}).rows) {
        QString &held = codes[row[0]];
        if (!held.contains(row[1]))
            held += row[1];
    }
    QStringList out;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        QString ordered;
        for (QChar c : QStringLiteral("SUIDX")) {
            if (it.value().contains(c))
                ordered += c;
        }
        if (!ordered.isEmpty())
            out << it.key() + QLatin1Char(':') + ordered;
    }
    return out;
}

// ---- ScriptedUi -----------------------------------------------------------------------------

void ScriptedUi::errorBox(const QString &caption, const QString &text)
{
    boxes << Box{caption, text, QMessageBox::Critical, QMessageBox::Ok};
}

QMessageBox::StandardButton ScriptedUi::messageBox(const QString &caption, const QString &text,
                                                   QMessageBox::Icon icon,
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
        result = dialog->objectName() == QLatin1String("TessmarkAboutForm") ? QDialog::Accepted
                                                                           : QDialog::Rejected;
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
