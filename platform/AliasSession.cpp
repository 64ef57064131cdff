/*
 * Reads the alias file into memory and answers questions about single aliases from it. Each public
 * query on an alias goes through find(), which calls load() first, so an answer reflects the file
 * as it stands at the call; load() returns early while path, time and size are unchanged. Parsing
 * fills m_aliases in file order and m_index with the place of each case-folded name, and the two
 * must change together. References and pointers handed out inside the class point into m_aliases
 * and hold only until the next load() that reads again.
 */
#include "platform/AliasSession.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Reads a whole regular file without ever waiting on it: a pipe or a device at the path is
// refused before anything is read.
QByteArray readRegularFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK matters for a pipe: a plain open for reading would wait until somebody opens the
    // other end. O_CLOEXEC keeps the descriptor out of programs started from here.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file counts as an empty one; any other failure, such as a denied permission,
        // is raised.
        if (errno == ENOENT)
            return {};
        throw FileError(QStringLiteral("Cannot read the alias file %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat info;
    // Asks the open descriptor, not the path, so what is checked is the very file that is read
    // below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileError(QStringLiteral("Cannot read the alias file %1: it is not a regular file").arg(path));
    }
    QFile file;
    // AutoCloseHandle hands the descriptor to QFile once the open succeeds; until then each
    // failing path has to close it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(QStringLiteral("Cannot read the alias file %1: %2").arg(path, file.errorString()));
    }
    return file.readAll();
}

} // namespace

QString AliasSession::aliasFilePath()
{
    // A variable that is set but empty is treated like one that is not set.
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

const QByteArray *AliasSession::Alias::value(const QString &key) const
{
    // The first entry with the key wins. A key without a value gives a pointer to an empty array,
    // a missing key gives null.
    for (const auto &[k, v] : entries) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

// The file is read again whenever it changed, as the engine does: an alias added while the
// program runs is there the next time the list is asked for, and filling the list reads the
// file once, not once per alias.
void AliasSession::load()
{
    const QString path = aliasFilePath();
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    // -1 tells a missing file from an empty one, whose size is 0.
    const qint64 size = info.exists() ? info.size() : -1;
    if (path == m_loadedPath && modified == m_loadedModified && size == m_loadedSize)
        return;
    m_aliases.clear();
    m_index.clear();
    // Cleared before the read, which may throw: the list then stays empty and the next call tries
    // again instead of taking it for loaded.
    m_loadedPath.clear();
    const QByteArray text = readRegularFile(path);
    m_loadedPath = path;
    // Time and size were taken before the read, so a change made in between differs from them at
    // the next call and is picked up then.
    m_loadedModified = modified;
    m_loadedSize = size;

    Alias *current = nullptr; // null while inside a section whose name came before
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        // Trimming also drops the carriage return of a file with Windows line ends.
        const QByteArray line = text.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const QString name = QString::fromUtf8(line.mid(1, line.size() - 2).trimmed());
            const QString key = name.toCaseFolded();
            // After [DEMO], a section [Demo] folds to the same key: it is skipped, and its entries
            // with it.
            if (m_index.contains(key)) {
                current = nullptr;
                continue;
            }
            // The size before the push is the place the new alias takes.
            m_index.insert(key, int(m_aliases.size()));
            m_aliases.push_back({name, {}});
            // Growing the vector may move its elements, so the pointer is taken afresh after each
            // push.
            current = &m_aliases.back();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!current || eq < 0)
            continue; // not part of any alias description that counts
        // Split at the first "=" only: "SERVER NAME=host:/a=b.fdb" gives the value
        // "host:/a=b.fdb".
        current->entries.emplace_back(QString::fromUtf8(line.left(eq).trimmed()), line.mid(eq + 1).trimmed());
    }
}

QStringList AliasSession::aliasNames()
{
    load();
    QStringList names;
    names.reserve(qsizetype(m_aliases.size()));
    for (const Alias &alias : m_aliases)
        names << alias.name;
    return names;
}

const AliasSession::Alias &AliasSession::find(const QString &alias)
{
    load();
    const auto it = m_index.constFind(alias.toCaseFolded());
    if (it == m_index.constEnd())
        throw EngineError(QStringLiteral("Alias '%1' is not defined in %2").arg(alias, aliasFilePath()));
    return m_aliases[size_t(it.value())];
}

QByteArray AliasSession::required(const QString &alias, const QString &key, const char *what)
{
    // An absent key and an empty value are refused alike, so callers get at least one byte.
    const QByteArray *value = find(alias).value(key);
    if (!value || value->isEmpty())
        throw EngineError(
            QStringLiteral("Cannot read the description of alias '%1': it has no %2").arg(alias, QLatin1String(what)));
    return *value;
}

QString AliasSession::driverType(const QString &alias)
{
    return QString::fromUtf8(required(alias, QStringLiteral("TYPE"), "driver type"));
}

QString AliasSession::serverName(const QString &alias)
{
    // For showing only: bytes that are not UTF-8 are replaced here, so connecting must use
    // connectionString().
    return QString::fromUtf8(connectionString(alias));
}

QByteArray AliasSession::connectionString(const QString &alias)
{
    return required(alias, QStringLiteral("SERVER NAME"), "server name");
}

int AliasSession::connectTimeout(const QString &alias)
{
    const QByteArray *value = find(alias).value(QStringLiteral("CONNECT TIMEOUT"));
    if (!value || value->isEmpty())
        return defaultConnectTimeout;
    bool ok = false;
    const int seconds = value->toInt(&ok);
    // "0", "-5" and "15s" all end here; only an absent or empty entry falls back to the default.
    if (!ok || seconds <= 0)
        throw EngineError(QStringLiteral("Cannot read the description of alias '%1': CONNECT TIMEOUT "
                                         "is not a whole number of seconds")
                              .arg(alias));
    return seconds;
}

} // namespace platform
