#pragma once

#include <QString>
#include <exception>
#include <string>

namespace platform {

// A failure with a message for the user, shown by the dispatch in the default error box.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Every failure of the engine layer: the server's readable message and, where the server
// gave one, its SQLCODE. connectionLost marks a failure that ended the attachment itself
// (the server went away, the network broke, the attachment was shut down).
class EngineError : public Error
{
public:
    explicit EngineError(QString message, int sqlCode = 0, bool connectionLost = false, bool conflict = false)
        : Error(std::move(message)), m_sqlCode(sqlCode), m_connectionLost(connectionLost), m_conflict(conflict)
    {}

    int sqlCode() const { return m_sqlCode; }
    bool connectionLost() const { return m_connectionLost; }
    // Another transaction changed or locked the rows the statement meant to change.
    bool conflict() const { return m_conflict; }

private:
    int m_sqlCode;
    bool m_connectionLost;
    bool m_conflict;
};

// Input the program refuses before it sends anything.
class InputError : public Error
{
public:
    using Error::Error;
};

// A file the program could not read or write (the alias file, a script being saved).
class FileError : public Error
{
public:
    using Error::Error;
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
