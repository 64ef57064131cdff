#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

// The engine's default session ("Default"): the aliases of the engine's alias file, one INI
// section each, kept in the order in which the file lists them.
//
//   [DEMO]
//   TYPE=INTRBASE
//   SERVER NAME=/home/me/.local/share/kelvaron/demo.fdb
class AliasSession
{
public:
    // The alias file: $XDG_CONFIG_HOME/kelvaron/aliases.conf (~/.config when unset).
    static QString aliasFilePath();
    static AliasSession &defaultSession();

    QString name() const { return QStringLiteral("Default"); }

    // Every alias name, in the engine's order. A missing alias file is an empty list.
    QStringList aliasNames();
    // The driver type of an alias; raises an EngineError when its description cannot be read.
    QString driverType(const QString &alias);
    // The connection string of an alias (a file path, or host[/port]:path).
    QString serverName(const QString &alias);

private:
    struct Alias
    {
        QString name;
        std::vector<std::pair<QString, QString>> entries;
        QString value(const QString &key, bool *found) const;
    };

    void load();
    const Alias &find(const QString &alias);

    std::vector<Alias> m_aliases;
    // What was read, so that the file is read again only when it changed.
    QString m_loadedPath;
    QDateTime m_loadedModified;
    qint64 m_loadedSize = -1;
};

} // namespace platform
