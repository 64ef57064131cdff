/*
 * Wraps the Firebird client library: attaching, prepared reads, and write transactions. A
 * Connection holds one attachment and one long-lived read transaction; PreparedStatement reads
 * through it, and WriteTransaction opens a transaction of its own beside it. Calls on an open
 * attachment run inside watched(), which turns library exceptions into EngineError and marks the
 * connection lost when the error says so. The connection lists its prepared statements without
 * owning them, so close() can release their handles and cut their link before the attachment goes.
 * Library objects are counted by reference, and a successful free, close, commit, rollback or
 * detach already gives the reference back; release() is for when that call fails.
 */
#include "platform/Connection.h"

#include "platform/AliasSession.h"
#include "platform/Errors.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace platform {

namespace {

IMaster *master()
{
    // Fetched once, at the first call, and kept for the life of the program.
    static IMaster *m = fb_get_master_interface();
    return m;
}

// Whether a status holds one of the codes given.
template <size_t N> bool holdsCode(const ISC_STATUS *vector, const ISC_STATUS (&codes)[N])
{
    // Walks the whole vector, since the code looked for may follow a more general one.
    while (vector[0] != isc_arg_end) {
        const ISC_STATUS kind = vector[0];
        if (kind == isc_arg_gds && std::find(std::begin(codes), std::end(codes), vector[1]) != std::end(codes))
            return true;
        // Every argument takes one slot after its kind, except a counted string which takes two.
        vector += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// The codes of a status that say the attachment itself is gone: the server ended or was shut
// down, the network broke, the attachment was shut down from elsewhere, or the engine met an
// internal consistency check, after which nothing more runs on that attachment.
bool endsTheAttachment(const ISC_STATUS *vector)
{
    static const ISC_STATUS codes[] = {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                                       isc_conn_lost,     isc_shutdown,     isc_att_shutdown,  isc_bug_check};
    return holdsCode(vector, codes);
}

// Another transaction holds or changed the rows.
bool meetsAnotherTransaction(const ISC_STATUS *vector)
{
    static const ISC_STATUS codes[] = {isc_update_conflict, isc_deadlock, isc_lock_conflict};
    return holdsCode(vector, codes);
}

// Whether a failed attach met the network, rather than a server that answered and refused.
bool networkFailure(const ISC_STATUS *vector)
{
    // Only the leading code counts here, unlike in the two tests above.
    return vector[0] == isc_arg_gds
           && (vector[1] == isc_connect_reject || vector[1] == isc_network_error || vector[1] == isc_net_connect_err
               || vector[1] == isc_net_read_err || vector[1] == isc_net_write_err);
}

// Turns a failed call's status into the engine's error with the server's own text.
EngineError toError(IStatus *status)
{
    // The text is cut when it does not fit the buffer; the codes are read from the status itself
    // and do not depend on it.
    char buffer[2048];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
    const int sqlCode = static_cast<int>(isc_sqlcode(status->getErrors()));
    return EngineError(QString::fromUtf8(buffer).trimmed(), sqlCode, endsTheAttachment(status->getErrors()),
                       meetsAnotherTransaction(status->getErrors()));
}

// A status wrapper that throws FbException on errors only (warnings pass) and frees itself.
class Status
{
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    ThrowStatusWrapper *get() { return &m_wrapper; }

private:
    // Must stay declared before m_wrapper, which is built on it.
    IStatus *m_status;
    ThrowStatusWrapper m_wrapper;
};

// Only FbException is translated; an exception of another type passes through as it is, among them
// an EngineError thrown inside f.
template <typename F> auto guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const FbException &e) {
        throw toError(e.getStatus());
    }
}

// Holds one reference to an interface of the client library and releases it at scope end.
template <typename T> class Released
{
public:
    // Takes over the reference the caller holds and adds none, so the pointer must not be released
    // elsewhere as well.
    explicit Released(T *p = nullptr) : m_p(p) {}
    ~Released() { reset(); }
    Released(const Released &) = delete;
    Released &operator=(const Released &) = delete;
    void reset(T *p = nullptr)
    {
        if (m_p)
            m_p->release();
        m_p = p;
    }
    // For a call that has already released the interface: the destructor must not do it a second
    // time.
    void forget() { m_p = nullptr; }
    T *get() const { return m_p; }
    T *operator->() const { return m_p; }

private:
    T *m_p;
};

// Read committed lets one transaction stay open as long as the connection and still see what
// others commit later. With rec_version a row being changed elsewhere is read in its last
// committed version.
const unsigned char kReadTpb[]
    = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};

// An integer column's value; false for a column of another type.
bool integerAt(const unsigned char *data, unsigned type, qint64 *value)
{
    // The lowest bit of a type only says that the column may be null, so it is masked off before
    // comparing: 497 and 496 are both SQL_LONG.
    switch (type & ~1u) {
    case SQL_SHORT: {
        qint16 v;
        std::memcpy(&v, data, sizeof v);
        *value = v;
        return true;
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, data, sizeof v);
        *value = v;
        return true;
    }
    case SQL_INT64:
        std::memcpy(value, data, sizeof *value);
        return true;
    default:
        return false;
    }
}

QString decodeColumn(const unsigned char *buffer, const OutputColumn &column)
{
    // A null comes back as a null QString, so a caller that must tell it from an empty text can do
    // so here or with FetchedRow::isNull().
    if (column.nullable && *reinterpret_cast<const short *>(buffer + column.nullOffset))
        return {};
    const unsigned char *data = buffer + column.offset;
    const unsigned length = column.length;
    switch (column.type & ~1u) {
    case SQL_TEXT: {
        // Names are padded to the column's width: the blanks are skipped eight at a time.
        unsigned n = length;
        static const quint64 blanks = 0x2020202020202020ULL;
        // "ABC" in a column 20 bytes wide: n goes 20, 12, 4 in two steps, then the loop below
        // takes the last blank and leaves 3.
        while (n >= 8) {
            quint64 word;
            // Copied rather than cast, because data + n - 8 need not be aligned for a 64-bit read.
            std::memcpy(&word, data + n - 8, sizeof word);
            if (word != blanks)
                break;
            n -= 8;
        }
        while (n > 0 && data[n - 1] == ' ')
            --n;
        return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(n));
    }
    case SQL_VARYING: {
        unsigned short n;
        std::memcpy(&n, data, sizeof n);
        // The text starts after the two length bytes, so its last byte is at 2 + n - 1.
        while (n > 0 && data[1 + n] == ' ')
            --n;
        return QString::fromUtf8(reinterpret_cast<const char *>(data + 2), n);
    }
    default: {
        qint64 v;
        // A type that is neither text nor one of the three integers gives a null string.
        return integerAt(data, column.type, &v) ? QString::number(v) : QString();
    }
    }
}

} // namespace

// ---- PreparedStatement ------------------------------------------------------------------

PreparedStatement::~PreparedStatement()
{
    release();
    // Null once the connection has closed; until then the entry must go, or close() would call
    // into a destroyed statement.
    if (m_connection) {
        auto &list = m_connection->m_statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// May run twice, from Connection::close() and again from the destructor: the pointers are cleared,
// so the second call does nothing.
void PreparedStatement::release()
{
    if (m_output) {
        m_output->release();
        m_output = nullptr;
    }
    if (!m_statement)
        return;
    try {
        Status st;
        // On success free() also gives up the reference, so release() is called only when it
        // throws.
        m_statement->free(st.get());
    } catch (const FbException &) {
        m_statement->release();
    }
    m_statement = nullptr;
}

// ---- FetchedRow ---------------------------------------------------------------------------

bool FetchedRow::isNull(int column) const
{
    const OutputColumn &c = (*m_layout)[size_t(column)];
    // The indicator is a short that is not zero for a null; it means something only in a nullable
    // column.
    return c.nullable && *reinterpret_cast<const short *>(m_row + c.nullOffset);
}

QString FetchedRow::text(int column) const
{
    const OutputColumn &c = (*m_layout)[size_t(column)];
    QString &last = m_last[size_t(column)];
    qint64 &lastAt = m_lastAt[size_t(column)];
    // Names repeat from row to row (the relation of a run of privilege rows, its grantor): the
    // same bytes as the row before share the string made for it.
    // A VARCHAR's bytes follow its two-byte length.
    const unsigned bytes = (c.type & ~1u) == SQL_VARYING ? c.length + 2 : c.length;
    // The kept string may be reused only if it was made for the row directly before: a caller that
    // skipped this column there leaves lastAt behind, and the bytes are decoded again. A VARCHAR
    // is compared over its full width, so leftover bytes after the text can cost a decode but
    // never give a wrong string.
    const bool same
        = m_previous && lastAt == m_number - 1 && std::memcmp(m_row + c.offset, m_previous + c.offset, bytes) == 0
          && (!c.nullable || std::memcmp(m_row + c.nullOffset, m_previous + c.nullOffset, sizeof(short)) == 0);
    if (!same)
        last = decodeColumn(m_row, c);
    lastAt = m_number;
    return last;
}

qint64 FetchedRow::integer(int column) const
{
    const OutputColumn &c = (*m_layout)[size_t(column)];
    // Null and zero both answer 0; ask isNull() where the difference matters.
    if (isNull(column))
        return 0;
    qint64 value;
    // A text column is read as a decimal number, and gives 0 when it is not one.
    return integerAt(m_row + c.offset, c.type, &value) ? value : text(column).toLongLong();
}

// ---- PreparedStatement (running) ---------------------------------------------------------

ResultSet PreparedStatement::run(const QStringList &parameters)
{
    ResultSet result;
    fetch(parameters, [&](const FetchedRow &row) {
        Row values(row.columns());
        for (int i = 0; i < row.columns(); ++i)
            values[i] = row.text(i);
        result.rows.push_back(std::move(values));
    });
    // Taken after fetch(), because the first run is what fills the names.
    result.columns = m_columnNames;
    return result;
}

// Calls each once per row, in cursor order, on the calling thread. The row handed over points into
// buffers that later rows overwrite, so anything to be kept must be copied out during the call.
void PreparedStatement::fetch(const QStringList &parameters, const std::function<void(const FetchedRow &)> &each)
{
    // Also reached by a statement that outlived close(), which set m_connection to null.
    if (!m_statement || !m_connection || !m_connection->connected())
        throw EngineError(QStringLiteral("The statement is not prepared on an open connection"));
    Connection *connection = m_connection;
    connection->watched([&] {
        Status st;

        // Every parameter travels as a UTF-8 VARCHAR of its own length.
        Released<IMessageMetadata> inMeta;
        std::vector<unsigned char> inBuffer;
        const Released<IMessageMetadata> declared(m_statement->getInputMetadata(st.get()));
        const unsigned inCount = declared->getCount(st.get());
        if (inCount > 0) {
            QList<QByteArray> encoded;
            for (const QString &p : parameters)
                encoded << p.toUtf8();
            const Released<IMetadataBuilder> builder(declared->getBuilder(st.get()));
            for (unsigned i = 0; i < inCount; ++i) {
                // A parameter the caller left out counts as 0 bytes here and is sent as null
                // below; parameters beyond the statement's count are ignored.
                const int bytes = i < unsigned(encoded.size()) ? encoded[i].size() : 0;
                // The added 1 marks the type as nullable, which a left-out parameter needs.
                builder->setType(st.get(), i, SQL_VARYING + 1);
                // An empty string still declares a width of 1; its real length of 0 travels in the
                // two bytes before the text.
                builder->setLength(st.get(), i, std::max(1, bytes));
                builder->setCharSet(st.get(), i, 4 /* UTF8 */);
                builder->setScale(st.get(), i, 0);
            }
            inMeta.reset(builder->getMetadata(st.get()));
            inBuffer.assign(inMeta->getMessageLength(st.get()), 0);
            // A second pass, because the offsets exist only once the builder has made the finished
            // layout.
            for (unsigned i = 0; i < inCount; ++i) {
                unsigned char *data = inBuffer.data() + inMeta->getOffset(st.get(), i);
                auto *isNull = reinterpret_cast<short *>(inBuffer.data() + inMeta->getNullOffset(st.get(), i));
                if (i >= unsigned(encoded.size())) {
                    *isNull = -1;
                    continue;
                }
                // A VARCHAR in the message is a two-byte length followed by the bytes, without a
                // closing zero.
                const auto n = static_cast<unsigned short>(encoded[i].size());
                std::memcpy(data, &n, sizeof n);
                std::memcpy(data + 2, encoded[i].constData(), n);
                *isNull = 0;
            }
        }

        // The result's layout is the same at every run: read once per preparation.
        if (!m_output) {
            // Kept until release(), since each cursor opened later is given the same layout.
            m_output = m_statement->getOutputMetadata(st.get());
            const unsigned count = m_output->getCount(st.get());
            for (unsigned i = 0; i < count; ++i) {
                m_columnNames << QString::fromUtf8(m_output->getAlias(st.get(), i));
                m_layout.push_back({m_output->getOffset(st.get(), i), m_output->getNullOffset(st.get(), i),
                                    m_output->getType(st.get(), i) & ~1u, m_output->getLength(st.get(), i),
                                    m_output->isNullable(st.get(), i) != 0});
            }
            m_rowLength = m_output->getMessageLength(st.get());
        }
        // Each row is fetched into the buffer the row before the last one used: the last one
        // stays to compare with.
        std::vector<unsigned char> buffers[2]
            = {std::vector<unsigned char>(m_rowLength), std::vector<unsigned char>(m_rowLength)};
        FetchedRow row;
        row.m_layout = &m_layout;
        row.m_last.resize(m_layout.size());
        // -2 can match no row's predecessor, so a column not yet asked for is always decoded.
        row.m_lastAt.assign(m_layout.size(), -2);
        int current = 0;

        // Held by Released, so an exception from a fetch or from each still gives the cursor back.
        Released<IResultSet> cursor(m_statement->openCursor(st.get(), m_connection->readingTransaction(), inMeta.get(),
                                                            inBuffer.empty() ? nullptr : inBuffer.data(), m_output, 0));
        while (cursor->fetchNext(st.get(), buffers[current].data()) == IStatus::RESULT_OK) {
            row.m_row = buffers[current].data();
            // Row 0 goes to buffer 0 and row 1 to buffer 1; row 2 overwrites row 0 and is compared
            // with row 1. The first row has nothing before it.
            row.m_previous = row.m_number >= 0 ? buffers[1 - current].data() : nullptr;
            ++row.m_number;
            each(row);
            current = 1 - current;
        }
        cursor->close(st.get()); // releases the cursor on success
        // Reached only when close() succeeded; had it thrown, the destructor would release the
        // cursor.
        cursor.forget();
    });
}

// ---- Connection ---------------------------------------------------------------------------

Connection::Connection(QObject *parent) : QObject(parent) {}

Connection::~Connection()
{
    close();
}

QString Connection::paramValue(const QString &key) const
{
    // With the "=" in the prefix, "USER NAME" finds "USER NAME=SYSDBA" and gives "SYSDBA", but
    // does not match a longer key. The first match wins, and none gives an empty string.
    const QString prefix = key + QLatin1Char('=');
    for (const QString &entry : params) {
        if (entry.startsWith(prefix, Qt::CaseInsensitive))
            return entry.mid(prefix.size());
    }
    return {};
}

void Connection::open()
{
    if (connected())
        return;
    AliasSession &session = AliasSession::defaultSession();
    // The bytes go to the library as the alias file has them; making a QString of them first could
    // change a path that is not UTF-8.
    const QByteArray server = session.connectionString(aliasName);
    const int timeout = session.connectTimeout(aliasName);
    attachAs(aliasName, server, paramValue(QStringLiteral("USER NAME")), paramValue(QStringLiteral("PASSWORD")),
             timeout);
}

void Connection::attach(const QString &connectionString, const QString &user, const QString &password,
                        int connectTimeout)
{
    // Without an alias, the connection string also serves as the name in error messages.
    attachAs(connectionString, connectionString.toUtf8(), user, password, connectTimeout);
}

void Connection::attachAs(const QString &name, const QByteArray &connectionString, const QString &user,
                          const QString &password, int connectTimeout)
{
    // An attachment already held is kept, even when another name is asked for: close() has to come
    // first.
    if (m_attachment)
        return;
    QElapsedTimer clock;
    clock.start();
    try {
        attachTo(connectionString, user, password, connectTimeout);
    } catch (const FbException &e) {
        // A server that never answers ends in a network failure once the timeout has run
        // out; a refusal or an unreachable host comes sooner.
        if (connectTimeout > 0 && networkFailure(e.getStatus()->getErrors())
            && clock.elapsed() >= connectTimeout * 1000 - 100)
            throw EngineError(
                QStringLiteral("The server for %1 did not answer within %2 seconds.").arg(name).arg(connectTimeout));
        throw toError(e.getStatus());
    }
    // Set only after success; watched() puts it into the message when the connection is lost.
    m_name = name;
}

void Connection::attachTo(const QByteArray &connectionString, const QString &user, const QString &password,
                          int connectTimeout)
{
    {
        Status st;
        IUtil *util = master()->getUtilInterface();
        IXpbBuilder *dpb = util->getXpbBuilder(st.get(), IXpbBuilder::DPB, nullptr, 0);
        try {
            dpb->insertString(st.get(), isc_dpb_user_name, user.toUtf8().constData());
            dpb->insertString(st.get(), isc_dpb_password, password.toUtf8().constData());
            // Makes the server send text as UTF-8, which decodeColumn() and the parameters in
            // fetch() rely on.
            dpb->insertString(st.get(), isc_dpb_lc_ctype, "UTF8");
            // With 0 the item is left out and the client library's own setting applies.
            if (connectTimeout > 0)
                dpb->insertInt(st.get(), isc_dpb_connect_timeout, connectTimeout);
            IProvider *provider = master()->getDispatcher();
            try {
                m_attachment = provider->attachDatabase(st.get(), connectionString.constData(),
                                                        dpb->getBufferLength(st.get()), dpb->getBuffer(st.get()));
                m_readTransaction = m_attachment->startTransaction(st.get(), sizeof kReadTpb, kReadTpb);
                // Counted only once both the attachment and its read transaction stand.
                ++m_attachmentNumber;
            } catch (...) {
                // The provider is given back on this path and on the normal one, while the outer
                // handler cleans up the builder and the attachment.
                provider->release();
                throw;
            }
            provider->release();
        } catch (...) {
            dpb->dispose();
            if (m_attachment) {
                // An attachment whose transaction could not start is still open on the
                // server: detach it, and only drop it when even that fails.
                try {
                    Status detachStatus;
                    m_attachment->detach(detachStatus.get());
                } catch (const FbException &) {
                    m_attachment->release();
                }
                m_attachment = nullptr;
            }
            throw;
        }
        dpb->dispose();
    }
}

void Connection::close()
{
    if (!m_attachment)
        return;
    // Sent while statements and attachment still stand, so that receivers can let go of what they
    // hold on them.
    emit closing();
    // Statements go first, then the transaction, then the attachment, as each depends on the next.
    // The objects belong to their holders and live on, unusable.
    for (PreparedStatement *statement : m_statements) {
        statement->release();
        statement->m_connection = nullptr;
    }
    m_statements.clear();
    try {
        Status st;
        if (m_readTransaction)
            m_readTransaction->commit(st.get());
    } catch (const FbException &) {
        m_readTransaction->release();
    }
    m_readTransaction = nullptr;
    m_readingIn = nullptr;
    try {
        Status st;
        m_attachment->detach(st.get());
    } catch (const FbException &) {
        m_attachment->release();
    }
    m_attachment = nullptr;
    // Lets the object be opened again after a loss.
    m_lost = false;
}

void Connection::cancelOperation(bool abort)
{
    if (!m_attachment)
        return;
    try {
        Status st;
        // fb_cancel_raise asks the server to end the running statement with an error;
        // fb_cancel_abort breaks the connection off at the client without waiting for the server.
        m_attachment->cancelOperation(st.get(), abort ? fb_cancel_abort : fb_cancel_raise);
    } catch (const FbException &) {
        // Nothing was running.
    }
}

template <typename F> auto Connection::watched(F &&f) -> decltype(f())
{
    try {
        return guarded(std::forward<F>(f));
    } catch (const EngineError &e) {
        // Only the first loss is marked and reworded. Later errors pass unchanged, so the name is
        // not put in front of a message twice.
        if (!e.connectionLost() || m_lost)
            throw;
        // From now on the connection counts as closed; what was open on it is closed by the
        // window once the handler that met the loss has ended.
        m_lost = true;
        throw EngineError(QStringLiteral("The connection to %1 was lost: %2").arg(m_name, e.message()), e.sqlCode(),
                          true, e.conflict());
    }
}

std::unique_ptr<PreparedStatement> Connection::prepare(const QString &sql)
{
    if (!connected())
        throw EngineError(QStringLiteral("Database is not connected"));
    return watched([&] {
        Status st;
        IStatement *statement = m_attachment->prepare(st.get(), m_readTransaction, 0, sql.toUtf8().constData(),
                                                      SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        std::unique_ptr<PreparedStatement> prepared(new PreparedStatement(this, statement));
        // Listed so that close() can reach it; the caller owns the object, and its destructor
        // takes it off the list.
        m_statements.push_back(prepared.get());
        return prepared;
    });
}

// A statement alone is a write transaction of one statement.
void Connection::execute(const QString &sql)
{
    // When execute() throws, the destructor rolls the transaction back.
    WriteTransaction transaction(this);
    transaction.execute(sql);
    transaction.commit();
}

// ---- WriteTransaction ---------------------------------------------------------------------

namespace {

QString warningText(IStatus *status)
{
    if (!(status->getState() & IStatus::STATE_WARNINGS))
        return {};
    const ISC_STATUS *vector = status->getWarnings();
    QStringList parts;
    char buffer[1024];
    // fb_interpret() writes one message, moves the vector past it and returns 0 at the end.
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        parts << QString::fromUtf8(buffer).trimmed();
    return parts.join(QLatin1Char(' '));
}

} // namespace

WriteTransaction::WriteTransaction(Connection *connection) : m_connection(connection)
{
    if (!m_connection->connected())
        throw EngineError(QStringLiteral("Database is not connected"));
    m_connection->watched([&] {
        Status st;
        // A row another attachment is changing fails the statement at once rather than
        // freezing the window until that attachment commits.
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
        m_transaction = m_connection->m_attachment->startTransaction(st.get(), sizeof tpb, tpb);
    });
}

WriteTransaction::~WriteTransaction()
{
    // Does nothing after a successful commit; otherwise whatever was written is undone when the
    // object leaves its scope, by an exception too.
    rollback();
}

QString WriteTransaction::execute(const QString &sql)
{
    if (!m_transaction || !m_connection->connected())
        throw EngineError(QStringLiteral("Database is not connected"));
    return m_connection->watched([&] {
        Status st;
        m_connection->m_attachment->execute(st.get(), m_transaction, 0, sql.toUtf8().constData(), SQL_DIALECT_V6,
                                            nullptr, nullptr, nullptr, nullptr);
        // Warnings do not throw, so their text is the return value; it is empty when the server
        // had none.
        return warningText(st.get());
    });
}

void WriteTransaction::commit()
{
    if (!m_transaction)
        return;
    // Runs while the transaction is still open: if it throws, nothing is committed and the
    // destructor rolls back.
    if (m_connection->beforeCommit)
        m_connection->beforeCommit();
    m_connection->watched([&] {
        Status st;
        m_transaction->commit(st.get());
    });
    // Reached only on success. After a failed commit the pointer stays, so that rollback() can end
    // the transaction.
    m_transaction = nullptr;
}

// Points m_readingIn at the write transaction for as long as the object lives. The earlier value
// is remembered, so these objects can be nested, provided they end in reverse order.
ReadingIn::ReadingIn(WriteTransaction &transaction)
    : m_connection(transaction.m_connection), m_previous(m_connection->m_readingIn)
{
    m_connection->m_readingIn = transaction.m_transaction;
}

ReadingIn::~ReadingIn()
{
    m_connection->m_readingIn = m_previous;
}

void WriteTransaction::rollback()
{
    if (!m_transaction)
        return;
    try {
        Status st;
        // A failure is not reported, since the destructor calls this too and must not throw; the
        // reference is then dropped instead.
        m_transaction->rollback(st.get());
    } catch (const FbException &) {
        m_transaction->release();
    }
    m_transaction = nullptr;
}

} // namespace platform
