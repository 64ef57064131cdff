#include "platform/BackgroundReader.h"

#include "platform/Errors.h"

#include <QTimer>

namespace platform {

namespace {

// Ends a read a stop came in the middle of: not an error of the engine.
struct Stopped
{};

} // namespace

BackgroundReader::BackgroundReader(QObject *parent) : QObject(parent), m_poll(new QTimer(this))
{
    m_poll->setInterval(2);
    connect(m_poll, &QTimer::timeout, this, [this] { handOver(); });
    m_thread = std::thread([this] { run(); });
}

BackgroundReader::~BackgroundReader()
{
    stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        // The program is closing: a statement that did not stop at the cancel, waiting on a
        // server that no longer answers, is cut off at the client's end.
        if (m_connection)
            m_connection->cancelOperation(true);
    }
    m_wake.notify_all();
    m_thread.join();
}

void BackgroundReader::read(Request request)
{
    ++m_outstanding;
    const quint64 epoch = m_epoch.load();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waiting)
            --m_outstanding; // replaced: its result never comes
        m_waiting = std::make_unique<Request>(std::move(request));
        m_waitingEpoch = epoch;
    }
    m_wake.notify_all();
    m_poll->start();
}

// On the owner's thread: the results that came, each to `finished` unless a stop came after it
// was asked for.
void BackgroundReader::handOver()
{
    std::vector<std::pair<quint64, Result>> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        done.swap(m_done);
    }
    for (auto &[epoch, result] : done) {
        if (epoch != m_epoch.load())
            continue;
        if (m_outstanding > 0)
            --m_outstanding;
        if (finished)
            finished(result);
    }
    if (m_outstanding == 0)
        m_poll->stop();
}

void BackgroundReader::stop()
{
    ++m_epoch;
    m_outstanding = 0;
    m_poll->stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done.clear();
    m_waiting.reset();
    m_detach = true;
    if (m_connection)
        m_connection->cancelOperation();
    m_wake.notify_all();
}

bool BackgroundReader::attached() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connection != nullptr;
}

void BackgroundReader::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_detach || m_waiting; });
        if (m_detach || m_quit) {
            m_detach = false;
            lock.unlock();
            detach();
            lock.lock();
            if (m_quit)
                return;
            continue;
        }
        const std::unique_ptr<Request> request = std::move(m_waiting);
        const quint64 epoch = m_waitingEpoch;
        lock.unlock();
        Result result = perform(*request);
        lock.lock();
        if (m_detach || m_quit || epoch != m_epoch.load())
            continue;
        result.ticket = request->ticket;
        m_done.emplace_back(epoch, std::move(result));
    }
}

BackgroundReader::Result BackgroundReader::perform(const Request &request)
{
    Result result;
    try {
        const QString who = request.connectionString + QChar(0) + request.user;
        Connection *connection = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            connection = m_connection;
        }
        if (connection && (m_attachedTo != who || !connection->connected())) {
            detach();
            connection = nullptr;
        }
        if (!connection) {
            auto made = std::make_unique<Connection>();
            made->attach(request.connectionString, request.user, request.password, request.connectTimeout);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connection = made.release();
            m_attachedTo = who;
            connection = m_connection;
            // A stop that came during the attach cancelled nothing: the attachment goes now.
            if (m_detach)
                throw Stopped();
        }
        // The read transaction reads committed rows: each statement sees the latest commit.
        for (const Request::Statement &statement : request.statements) {
            // A stop between two statements ends the read there.
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_detach || m_quit)
                    throw Stopped();
            }
            std::unique_ptr<PreparedStatement> &prepared = m_prepared[statement.sql];
            if (!prepared || !prepared->prepared())
                prepared = connection->prepare(statement.sql);
            result.sets.push_back(prepared->run(statement.parameters));
        }
    } catch (const Stopped &) {
        result.sets.clear();
        result.error = QStringLiteral("stopped");
    } catch (const EngineError &e) {
        result.sets.clear();
        result.error = e.message();
    } catch (const std::exception &e) {
        result.sets.clear();
        result.error = QString::fromLocal8Bit(e.what());
    }
    return result;
}

void BackgroundReader::detach()
{
    Connection *connection = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        connection = m_connection;
        m_connection = nullptr;
        m_attachedTo.clear();
    }
    m_prepared.clear();
    delete connection;
}

} // namespace platform
