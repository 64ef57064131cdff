#include "rules/Script.h"

#include "rules/Names.h"
#include "rules/PlanModel.h"

#include <algorithm>

namespace plans {

using namespace detail;

namespace {

// A word the shell takes as it stands: quoted when it holds anything but plain characters.
QString shellWord(const QString &word)
{
    static const QString plain
        = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:@+=,");
    bool quoted = word.isEmpty();
    for (QChar c : word)
        quoted = quoted || !plain.contains(c);
    if (!quoted)
        return word;
    QString out = word;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Whether a connection string names a server ("host:path", "host/port:path", "inet://...")
// rather than a file or alias the embedded engine opens: a colon after its first character, as
// the client library reads it.
bool onServer(const QString &database)
{
    return database.indexOf(QLatin1Char(':')) > 0;
}

} // namespace

QString privilegeScript(const Rows &rows, const ScriptHeader &header, const Login &login)
{
    Rows sortedRows = rows;
    std::sort(sortedRows.begin(), sortedRows.end(), rowLess);
    QStringList lines;
    lines << QStringLiteral("-- Privileges of %1, %2, saved by %3 at %4.")
                 .arg(header.alias, header.scope, login.name, header.savedAt.toUTC().toString(Qt::ISODate));
    // As the login that saved it: its own rows carry no GRANTED BY and come back granted by it.
    // A server wants the login's password: isql-fb asks for it at the terminal, or reads it
    // from its standard input or the environment; the script never holds one. The embedded
    // engine needs none.
    const bool server = onServer(header.database);
    lines << QStringLiteral("-- Run it with: isql-fb -user %1%2 -ch UTF8 -i %3 %4")
                 .arg(shellWord(login.name), server ? QStringLiteral(" -fetch_password stdin") : QString(),
                      header.file.isEmpty() ? QStringLiteral("<this file>") : shellWord(header.file),
                      shellWord(header.database));
    if (server)
        lines << QStringLiteral("-- isql-fb asks for the password of %1; unattended, leave out -fetch_password stdin "
                                "and set ISC_PASSWORD in the environment.")
                     .arg(login.name);
    lines << QStringLiteral("-- Only SYSDBA and the owner of the database may run the lines with GRANTED BY.");
    lines << QString();
    for (const Row &r : sortedRows) {
        if (r.grantor.isEmpty() || r.userKind == GranteeKind::UnixGroup) {
            const QString why = r.grantor.isEmpty() ? QStringLiteral("no recorded grantor")
                                                    : QStringLiteral("a Unix group cannot be named in a GRANT");
            lines << QStringLiteral("-- (%1) ").arg(why) + grantSql(r).replace(QLatin1Char('\n'), QLatin1Char(' '))
                         + QLatin1Char(';');
            continue;
        }
        QString sql = grantSql(r);
        if (r.grantor != login.name)
            sql += QStringLiteral(" GRANTED BY ") + names::sqlName(r.grantor, names::NameKind::Catalogue);
        lines << sql + QLatin1Char(';');
    }
    lines << QString() << QStringLiteral("COMMIT;") << QString();
    return lines.join(QLatin1Char('\n'));
}

} // namespace plans
