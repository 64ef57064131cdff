// Save as SQL: the privileges the server holds, written as a script of grants.

#include "rules/Script.h"
#include "forms/PrivEdit.h"
#include "platform/AliasSession.h"
#include "platform/Application.h"
#include "platform/Errors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>

// The privileges as a script of GRANT statements, of the whole database, the current user or the
// current relation, as the server holds them now. The file is written whole or not at all.
void TKelvaronForm::SaveItemClick()
{
    const QString user = UserSet->field(0)->asString();
    const QString relation = RelationSet->field(0)->asString();
    const QString whole = QStringLiteral("The whole database (*.sql)");
    const QString ofUser = QStringLiteral("The current user, ") + user + QStringLiteral(" (*.sql)");
    const QString onRelation = QStringLiteral("The current relation, ") + relationText() + QStringLiteral(" (*.sql)");
    // A list that stands on no row (a find with no match) has no current name to offer.
    QStringList filters{whole};
    if (!user.isEmpty())
        filters << ofUser;
    if (!relation.isEmpty())
        filters << onRelation;
    QString filter = whole;
    QString file = platform::ui().saveFileName(QStringLiteral("Save as SQL"), filters, &filter);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".sql");
    plans::ScriptHeader header;
    header.alias = Database->aliasName;
    header.file = file;
    header.database = QString::fromUtf8(platform::AliasSession::defaultSession().connectionString(Database->aliasName));
    header.savedAt = QDateTime::currentDateTimeUtc();
    plans::Rows rows;
    if (filter == ofUser && !user.isEmpty()) {
        header.scope = QStringLiteral("user ") + user;
        rows = serverRows().everyRowOf(user);
    } else if (filter == onRelation && !relation.isEmpty()) {
        header.scope = relationText();
        rows = serverRows().everyRowOn(relation, relationObject());
    } else {
        header.scope = QStringLiteral("the whole database");
        rows = serverRows().everyRow();
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::FileError(QStringLiteral("Cannot write %1: %2").arg(file, out.errorString()));
    out.write(plans::privilegeScript(rows, header, login()).toUtf8());
    if (!out.commit())
        throw platform::FileError(QStringLiteral("Cannot write %1: %2").arg(file, out.errorString()));
}
