#include "platform/Journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Journal::WarningHandler &warningHandler()
{
    static Journal::WarningHandler handler;
    return handler;
}

} // namespace

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Creates each missing folder on the way to dir, private to the user: the journal says who
// changed what, and nobody else needs to read that.
QString makeFolders(const QString &dir)
{
    QFileInfo info(dir);
    if (info.isDir())
        return {};
    if (info.exists() || info.isSymLink())
        return systemReason(ENOTDIR);
    const QString parent = info.absolutePath();
    if (parent != dir) {
        const QString reason = makeFolders(parent);
        if (!reason.isEmpty())
            return reason;
    }
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return systemReason(errno);
    // The mask of the process may have taken bits away; the folder is exactly 0700.
    ::chmod(native.constData(), 0700);
    return {};
}

// A field as it stands in a line.
QString escaped(const QString &field)
{
    const bool plain = std::none_of(field.begin(), field.end(), [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
    });
    if (plain)
        return field;
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

Journal &Journal::instance()
{
    static Journal journal;
    return journal;
}

QString Journal::path()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base
        = !state.isEmpty() && QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/kelvaron/journal.log"));
}

// The lines of a command in one transaction are gathered and appended together when it ends:
// one write for a command of a thousand statements, and never half a command in the file.
void Journal::begin(const QString &alias, const QString &login, const QString &caption)
{
    m_gathering = true;
    append({alias, login, QStringLiteral("begin ") + caption});
}

void Journal::statement(const QString &alias, const QString &login, const QString &outcome, const QString &sql)
{
    append({alias, login, outcome, sql});
}

void Journal::connected(const QString &alias, const QString &login, const QString &server)
{
    append({alias, login, QStringLiteral("connect ") + server});
}

void Journal::commit(const QString &alias, const QString &login)
{
    m_gathering = false;
    append({alias, login, QStringLiteral("commit")});
}

void Journal::rollback(const QString &alias, const QString &login)
{
    m_gathering = false;
    append({alias, login, QStringLiteral("rollback")});
}

void Journal::append(const QStringList &fields)
{
    // For a time in UTC the ISO form with milliseconds is YYYY-MM-DDThh:mm:ss.zzzZ; the lines
    // of one millisecond share it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now != m_stampAt) {
        m_stamp = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(Qt::ISODateWithMs);
        m_stampAt = now;
    }
    QStringList line{m_stamp};
    for (const QString &field : fields)
        line << escaped(field);
    m_pending += (line.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8();
    if (m_gathering)
        return;
    const QString file = path();
    const QString reason = write(file, m_pending);
    m_pending.clear();
    if (reason.isEmpty() || m_warned)
        return;
    m_warned = true;
    if (const WarningHandler &warn = warningHandler())
        warn(QStringLiteral("The journal %1 cannot be written: %2. Changes are not being recorded.").arg(file, reason));
}

void Journal::setWarningHandler(WarningHandler handler)
{
    warningHandler() = std::move(handler);
}

QString Journal::write(const QString &file, const QByteArray &line)
{
    // Opened for appending at every line, so that nothing written before can be touched and
    // a journal moved away by its reader is started afresh. Its folders are made when the
    // file cannot be opened for want of them: the first time, or after they were removed.
    const QByteArray native = QFile::encodeName(file);
    auto openFile = [&] { return ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600); };
    int fd = openFile();
    if (fd < 0 && errno == ENOENT) {
        const QString reason = makeFolders(QFileInfo(file).absolutePath());
        if (!reason.isEmpty())
            return reason;
        fd = openFile();
    }
    if (fd < 0)
        return systemReason(errno);
    // One write per line or gathered command: appends from two running programs never
    // interleave inside it.
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (written < 0)
        return systemReason(writeError);
    if (written != line.size())
        return systemReason(ENOSPC);
    if (!closed)
        return systemReason(errno);
    return {};
}

} // namespace platform
