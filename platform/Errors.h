#pragma once

#include <QString>
#include <exception>
#include <string>

namespace platform {

// Every failure of the engine layer: the server's readable message and, where the server
// gave one, its SQLCODE. connectionLost marks a failure that ended the attachment itself
// (the server went away, the network broke, the attachment was shut down).
class EngineError : public std::exception
{
public:
    explicit EngineError(QString message, int sqlCode = 0, bool connectionLost = false, bool conflict = false)
        : m_message(std::move(message)), m_sqlCode(sqlCode), m_connectionLost(connectionLost), m_conflict(conflict),
          m_utf8(m_message.toStdString())
    {}

    const QString &message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    bool connectionLost() const { return m_connectionLost; }
    // Another transaction changed or locked the rows the statement meant to change.
    bool conflict() const { return m_conflict; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    int m_sqlCode;
    bool m_connectionLost;
    bool m_conflict;
    std::string m_utf8;
};

// Input the program refuses before it sends anything: shown like any other error.
class InputError : public std::exception
{
public:
    explicit InputError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A file the program could not read or write (the alias file, a script being saved): shown like
// any other error.
class FileError : public std::exception
{
public:
    explicit FileError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Ends a handler without any message (a popup without a connection, type-to-jump).
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "silent abort"; }
};

[[noreturn]] inline void abortSilently()
{
    throw SilentAbort();
}

} // namespace platform
