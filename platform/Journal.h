#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// The journal of changes: every GRANT and REVOKE the program sends, one line each, appended
// to a file in the user's state folder. A line is tab-separated: the UTC time
// (YYYY-MM-DDThh:mm:ss.zzzZ), the alias, the login, then either the outcome and the
// statement, or "begin <caption>", "commit" or "rollback" around a command that runs in one
// transaction. Tab, newline and backslash inside a field are written \t, \n and \\.
//
// The file is only ever appended to. When it cannot be written, a warning box says so once
// per run and the program goes on without it.
class Journal
{
public:
    static Journal &instance();
    // $XDG_STATE_HOME/kelvaron/journal.log when XDG_STATE_HOME is set and absolute, else
    // ~/.local/state/kelvaron/journal.log.
    static QString path();

    void begin(const QString &alias, const QString &login, const QString &caption);
    // outcome: "done", "warning: <message>" or "error: <message>".
    void statement(const QString &alias, const QString &login, const QString &outcome, const QString &sql);
    void commit(const QString &alias, const QString &login);
    // A connection made: "connect <server>", the server's version as it reports it.
    void connected(const QString &alias, const QString &login, const QString &server);
    void rollback(const QString &alias, const QString &login);

    // Who is told, once per run, that the journal cannot be written: the window layer shows
    // it in a warning box.
    using WarningHandler = std::function<void(const QString &text)>;
    static void setWarningHandler(WarningHandler handler);

private:
    Journal() = default;
    void append(const QStringList &fields);
    // Answers an empty string when the line was written, else the reason it was not.
    static QString write(const QString &file, const QByteArray &line);

    bool m_warned = false;
    bool m_gathering = false;
    QByteArray m_pending;
    qint64 m_stampAt = -1; // the millisecond m_stamp was written for
    QString m_stamp;
};

} // namespace platform
