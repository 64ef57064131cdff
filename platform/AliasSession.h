#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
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
//   CONNECT TIMEOUT=15
//
// A name is listed once: of two sections with the same name (in any case) the first holds.
// Names and values are shown as UTF-8, bytes that are not replaced; a connection string
// reaches the engine exactly as the file has it.
class AliasSession
{
public:
    // The alias file: $XDG_CONFIG_HOME/kelvaron/aliases.conf (~/.config when unset).
    static QString aliasFilePath();
    static AliasSession &defaultSession();

    // Seconds to wait for a server when an alias names no CONNECT TIMEOUT of its own.
    static constexpr int defaultConnectTimeout = 15;

    QString name() const { return QStringLiteral("Default"); }

    // Every alias name, in the engine's order. A missing alias file is an empty list; an alias
    // file that is not a regular file (a folder, a pipe, a device) raises an EngineError.
    QStringList aliasNames();
    // The driver type of an alias; raises an EngineError when its description cannot be read.
    QString driverType(const QString &alias);
    // The connection string of an alias (a file path, or host[/port]:path), as shown.
    QString serverName(const QString &alias);
    // The same, byte for byte as the alias file holds it.
    QByteArray connectionString(const QString &alias);
    // The alias's CONNECT TIMEOUT in seconds, defaultConnectTimeout when it names none.
    int connectTimeout(const QString &alias);

private:
    struct Alias
    {
        QString name;
        std::vector<std::pair<QString, QByteArray>> entries;
        const QByteArray *value(const QString &key) const;
    };

    void load();
    const Alias &find(const QString &alias);
    QByteArray required(const QString &alias, const QString &key, const char *what);

    std::vector<Alias> m_aliases;
    QHash<QString, int> m_index; // case-folded name to its place in m_aliases
    // What was read, so that the file is read again only when it changed.
    QString m_loadedPath;
    QDateTime m_loadedModified;
    qint64 m_loadedSize = -1;
};

} // namespace platform
