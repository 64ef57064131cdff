#pragma once

#include "platform/Connection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads on a thread of its own, over an attachment of its own, while the thread that owns it
// goes on. One read at a time; a read asked for while one runs waits for it and replaces any
// other still waiting. The attachment is made at the first read and kept for the next ones;
// a read whose attachment fails answers the error, and the next read tries again.
class QTimer;

namespace platform {

class BackgroundReader : public QObject
{
    Q_OBJECT
public:
    // What to read: where, as whom, and the statements, each with its parameters by position
    // ("?" in the text).
    struct Request
    {
        QString connectionString;
        QString user;
        QString password;
        int connectTimeout = 0;
        struct Statement
        {
            QString sql;
            QStringList parameters;
        };
        std::vector<Statement> statements;
        quint64 ticket = 0; // given back with the result
    };
    struct Result
    {
        quint64 ticket = 0;
        std::vector<ResultSet> sets; // one for each statement, in order; empty on an error
        QString error;
    };

    explicit BackgroundReader(QObject *parent = nullptr);
    // Stops as stop() does and waits for the thread to end.
    ~BackgroundReader() override;

    // Starts a read. Its result comes to `finished` on the owner's thread, unless stop() came
    // first.
    void read(Request request);
    // Cancels the statement running, drops the read waiting and lets go of the attachment,
    // without waiting for any of it: no result asked for before reaches `finished`.
    void stop();
    // Whether a read was asked for and its result has not yet been handed over.
    bool busy() const { return m_outstanding > 0; }
    // Whether the thread holds an attachment now.
    bool attached() const;

    std::function<void(const Result &)> finished;

private:
    void run();
    Result perform(const Request &request);
    void detach();

    // Results handed over: the reader's thread puts them here, the owner's thread takes them
    // on its timer, so that nothing crosses between the threads but under m_mutex.
    std::vector<std::pair<quint64, Result>> m_done;
    QTimer *m_poll = nullptr;
    void handOver();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unique_ptr<Request> m_waiting;
    quint64 m_waitingEpoch = 0;
    bool m_detach = false;
    bool m_quit = false;
    // Published while attached, so that stop() may cancel its statement from the owner's thread.
    Connection *m_connection = nullptr;
    // Who the attachment is for.
    QString m_attachedTo;
    // The statements prepared on it, by text (the reader's thread only).
    std::map<QString, std::unique_ptr<PreparedStatement>> m_prepared;
    std::atomic<quint64> m_epoch{0};
    int m_outstanding = 0; // owner's thread only
    std::thread m_thread;
};

} // namespace platform
