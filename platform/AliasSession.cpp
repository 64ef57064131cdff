#include "platform/AliasSession.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace platform {

QString AliasSession::aliasFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kelvaron/aliases.conf");
}

AliasSession &AliasSession::defaultSession()
{
    static AliasSession session;
    return session;
}

QString AliasSession::Alias::value(const QString &key, bool *found) const
{
    for (const auto &[k, v] : entries) {
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            *found = true;
            return v;
        }
    }
    *found = false;
    return {};
}

// The file is read again whenever it changed, as the engine does: an alias added while the
// program runs is there the next time the list is asked for, and filling the list reads the
// file once, not once per alias.
void AliasSession::load()
{
    const QString path = aliasFilePath();
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (path == m_loadedPath && modified == m_loadedModified && size == m_loadedSize)
        return;
    m_loadedPath = path;
    m_loadedModified = modified;
    m_loadedSize = size;
    m_aliases.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_aliases.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (m_aliases.empty() || eq < 0)
            continue; // not part of any alias description
        m_aliases.back().entries.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
}

QStringList AliasSession::aliasNames()
{
    load();
    QStringList names;
    for (const Alias &alias : m_aliases)
        names << alias.name;
    return names;
}

const AliasSession::Alias &AliasSession::find(const QString &alias)
{
    load();
    for (const Alias &a : m_aliases) {
        if (a.name.compare(alias, Qt::CaseInsensitive) == 0)
            return a;
    }
    throw EngineError(QStringLiteral("Alias '%1' is not defined in %2").arg(alias, aliasFilePath()));
}

QString AliasSession::driverType(const QString &alias)
{
    bool found = false;
    const QString type = find(alias).value(QStringLiteral("TYPE"), &found);
    if (!found || type.isEmpty())
        throw EngineError(
            QStringLiteral("Cannot read the description of alias '%1': it has no driver type")
                .arg(alias));
    return type;
}

QString AliasSession::serverName(const QString &alias)
{
    bool found = false;
    const QString server = find(alias).value(QStringLiteral("SERVER NAME"), &found);
    if (!found || server.isEmpty())
        throw EngineError(
            QStringLiteral("Cannot read the description of alias '%1': it has no server name")
                .arg(alias));
    return server;
}

} // namespace platform
