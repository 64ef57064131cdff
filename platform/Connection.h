#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IMessageMetadata;
class IAttachment;
class ITransaction;
class IStatement;
} // namespace Firebird

namespace platform {

using Row = QVector<QString>;

struct ResultSet
{
    QStringList columns;
    std::vector<Row> rows;
};

class Connection;

// Where a column of a result row lies in the fetched message.
struct OutputColumn
{
    unsigned offset;
    unsigned nullOffset;
    unsigned type; // without the nullable bit
    unsigned length;
    bool nullable;
};

// One fetched row, valid while the fetch's callback runs.
class FetchedRow
{
public:
    int columns() const { return int(m_layout->size()); }
    bool isNull(int column) const;
    // The column as text, right-trimmed; "" for a null.
    QString text(int column) const;
    // An integer column; 0 for a null.
    qint64 integer(int column) const;

private:
    friend class PreparedStatement;
    const std::vector<OutputColumn> *m_layout = nullptr;
    const unsigned char *m_row = nullptr;
    const unsigned char *m_previous = nullptr; // the row before, when there was one
    qint64 m_number = -1; // counts rows from 0
    // Per column: the string last made and the row it was made for.
    mutable std::vector<QString> m_last;
    mutable std::vector<qint64> m_lastAt;
};

// A statement compiled once on the server and run again and again. It lives no longer than
// the attachment it was prepared on: closing the connection frees it.
class PreparedStatement
{
public:
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    // Runs the statement inside the connection's read transaction, every parameter given as a
    // string, and fetches all rows. Strings come right-trimmed; a null reads as "".
    ResultSet run(const QStringList &parameters);
    // The same, handing each row to each as it comes, without keeping any.
    void fetch(const QStringList &parameters, const std::function<void(const FetchedRow &)> &each);
    // False once the attachment it was prepared on has gone.
    bool prepared() const { return m_statement != nullptr && m_connection != nullptr; }

private:
    friend class Connection;
    PreparedStatement(Connection *connection, Firebird::IStatement *statement)
        : m_connection(connection), m_statement(statement)
    {}
    void release();

    Connection *m_connection;
    Firebird::IStatement *m_statement;
    Firebird::IMessageMetadata *m_output = nullptr;
    QStringList m_columnNames;
    std::vector<OutputColumn> m_layout;
    unsigned m_rowLength = 0;
};

// The one connection of the program, over Firebird's own client interface.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Set before open(): the alias to open, and the login as "USER NAME=..." and "PASSWORD=...".
    QString aliasName;
    QStringList params;
    // Runs just before a write transaction on this connection commits (tests stop a server there).
    std::function<void()> beforeCommit;

    // Opens the alias's database with exactly the user name and password of params, waiting
    // for its server no longer than the alias's connect timeout.
    void open();
    // Attaches to a connection string directly (tests use it for a second attachment). A
    // connect timeout of 0 leaves the client library's own.
    void attach(const QString &connectionString, const QString &user, const QString &password, int connectTimeout = 0);
    void close();
    // False once the attachment was lost: whatever runs next is told the database is not
    // connected, until close() lets go of it.
    bool connected() const { return m_attachment != nullptr && !m_lost; }
    bool lost() const { return m_lost; }

    // Cancels the statement running on the attachment, from any thread; nothing when none runs.
    // abort: cuts the attachment off at the client's end instead, for a server that no longer
    // answers.
    void cancelOperation(bool abort = false);

    [[nodiscard]] std::unique_ptr<PreparedStatement> prepare(const QString &sql);
    // Runs one statement in a write transaction of its own and commits it at once. A failed
    // commit is a failed statement; a warning is not a failure.
    void execute(const QString &sql);

    Firebird::ITransaction *readTransaction() const { return m_readTransaction; }
    // Where prepared statements read now: the read transaction, or a write transaction while a
    // ReadingIn for it lives.
    Firebird::ITransaction *readingTransaction() const { return m_readingIn ? m_readingIn : m_readTransaction; }
    // Counts attachments: a preparation made under another number is gone.
    quint64 attachmentNumber() const { return m_attachmentNumber; }

    // The value of a "KEY=value" entry of params ("USER NAME", "PASSWORD"); "" when absent.
    QString paramValue(const QString &key) const;

signals:
    // Sent before the attachment goes: datasets on it close themselves.
    void closing();

private:
    friend class PreparedStatement;
    void attachAs(const QString &name, const QByteArray &connectionString, const QString &user, const QString &password,
                  int connectTimeout);
    void attachTo(const QByteArray &connectionString, const QString &user, const QString &password, int connectTimeout);
    // Runs a call on the attachment; an error that ended the attachment marks it lost and is
    // told as the loss of this connection.
    template <typename F> auto watched(F &&f) -> decltype(f());

    friend class WriteTransaction;
    friend class ReadingIn;
    QString m_name; // the alias, or the connection string, in messages
    bool m_lost = false;
    Firebird::IAttachment *m_attachment = nullptr;
    Firebird::ITransaction *m_readTransaction = nullptr;
    Firebird::ITransaction *m_readingIn = nullptr;
    std::vector<PreparedStatement *> m_statements;
    quint64 m_attachmentNumber = 0;
};

// One write transaction for the statements of a command: committed once at the end, or
// rolled back with nothing changed. Rolled back when it goes out of scope uncommitted.
class WriteTransaction
{
public:
    explicit WriteTransaction(Connection *connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    // Runs one statement. An error raises; a warning is answered as its text (empty: none).
    QString execute(const QString &sql);
    void commit();
    void rollback();
    bool active() const { return m_transaction != nullptr; }

private:
    friend class ReadingIn;
    Connection *m_connection;
    Firebird::ITransaction *m_transaction = nullptr;
};

// While it lives, the connection's prepared statements read inside a write transaction: a
// command reads the rows its plan rests on in the snapshot its statements will meet.
class ReadingIn
{
public:
    explicit ReadingIn(WriteTransaction &transaction);
    ~ReadingIn();
    ReadingIn(const ReadingIn &) = delete;
    ReadingIn &operator=(const ReadingIn &) = delete;

private:
    Connection *m_connection;
    Firebird::ITransaction *m_previous;
};

} // namespace platform
