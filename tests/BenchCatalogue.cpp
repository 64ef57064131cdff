/*
 * Builds and caches a large Firebird catalogue, times SQL on it through the bare client API, and
 * sets those raw times beside the program's own. openCatalogue hands out the database file,
 * generating it on first use; a RawSql attaches to such a file and takes SQL with the named
 * parameters platform::parseParameters reads, its values coming from parametersOf. Repeated runs
 * are reduced to a median before Table gathers them for print. An error while generating or
 * measuring ends the process, so no figure comes from a failed statement. Progress goes to stderr
 * and the finished table to stdout.
 */
#include "BenchCatalogue.h"

#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/Query.h"
#include "support/Support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace bench {

namespace {

IMaster *master()
{
    // Fetched once, on the first call, and shared by every later one.
    static IMaster *m = fb_get_master_interface();
    return m;
}

// qFatal ends the process, so the functions that return a value can end their catch block with
// this call and need no return after it.
[[noreturn]] void fail(const FbException &e, const char *what)
{
    char buffer[2048];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, e.getStatus());
    qFatal("%s: %s", what, buffer);
}

QString name(char prefix, int number)
{
    // Pads the number to five digits: 'T' and 42 give "T00042". Names of one kind therefore sort
    // in number order up to 99999.
    return QStringLiteral("%1%2").arg(QLatin1Char(prefix)).arg(number, 5, 10, QLatin1Char('0'));
}

} // namespace

// Derives every count from the number of relations, so that catalogues of different sizes keep the
// same proportions. For 6050 it gives 504 procedures, 550 views, 4996 tables, 2000 users, 605 of
// each other kind and 200 roles.
Scale scaleFor(int relations)
{
    Scale s;
    s.relations = relations;
    s.procedures = relations / 12;
    s.views = relations / 11;
    // Tables take what the two divisions leave, so the three kinds add up to exactly the number
    // asked for.
    s.tables = relations - s.procedures - s.views;
    // Rounded to the nearest whole user: 100 relations give 33. The floor of 20 also keeps a
    // grantee list, at most nine long, from wrapping round to a user it already names.
    s.users = std::max(20, int(2000.0 * relations / 6050 + 0.5));
    s.ofEachOtherKind = relations / 10;
    s.roles = std::max(2, s.users / 10);
    return s;
}

// Follows the XDG convention: an unset or empty XDG_CACHE_HOME means .cache in the home directory.
// The directory is created here, so callers can write to the path at once.
QString cachedCatalogue(int relations)
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    const QString dir = base + QStringLiteral("/kelvaron-bench");
    QDir().mkpath(dir);
    // Named after what it holds: a catalogue of an earlier shape is never taken for this one.
    return dir + QStringLiteral("/catalogue-roles-%1.fdb").arg(relations);
}

// Only the file's existence is checked. A change to what generateCatalogue makes therefore needs a
// new file name in cachedCatalogue, or the old catalogue goes on being used.
QString openCatalogue(int relations)
{
    const QString file = cachedCatalogue(relations);
    if (!QFile::exists(file))
        generateCatalogue(relations, file);
    return file;
}

// Each grantable relation goes to 8, 8 and 9 users in turn, with SELECT, INSERT, UPDATE and
// DELETE; each procedure, function and package to as many with EXECUTE, each sequence and
// exception with USAGE; every 25th table also to PUBLIC. The users follow one another round the
// list, so that every user holds some 26 relations and a few objects of the other kinds.
void generateCatalogue(int relations, const QString &file)
{
    const Scale s = scaleFor(relations);
    // Everything is built under a temporary name and renamed at the end, so an interrupted run
    // never leaves a half-filled file that openCatalogue would take for a finished one.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    QElapsedTimer timer;
    timer.start();
    testing::createEmptyDatabase(part, false);

    platform::Connection connection;
    connection.attach(part, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    // Stops at the first statement that fails and prints it with the engine's message, since later
    // statements build on the earlier ones.
    auto run = [&](const QString &sql) {
        try {
            connection.execute(sql);
        } catch (const platform::EngineError &e) {
            qFatal("generation failed: %s\n%s", qPrintable(sql), qPrintable(e.message()));
        }
    };
    // Object j starts at user j * 9 and takes the next eight or nine, modulo the number of users.
    // With 20 users, object 2 goes to U00018, U00019 and then U00000 to U00006.
    auto grantees = [&](int j) {
        const int count = j % 3 == 2 ? 9 : 8;
        QStringList out;
        for (int k = 0; k < count; ++k)
            out << name('U', (j * 9 + k) % s.users);
        return out.join(QStringLiteral(", "));
    };
    // One counter runs on through all the kinds of object, so views, procedures and the rest carry
    // on round the user list where the kind before them stopped.
    int j = 0;
    for (int t = 0; t < s.tables; ++t, ++j) {
        const QString table = name('T', t);
        run(QStringLiteral("CREATE TABLE %1 (ID INTEGER, NAME VARCHAR(20))").arg(table));
        run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(table, grantees(j)));
        if (t % 25 == 0)
            run(QStringLiteral("GRANT SELECT ON %1 TO PUBLIC").arg(table));
        if (t % 500 == 0)
            std::fprintf(stderr, "catalogue %d: %d tables (%.0f s)\n", relations, t, timer.elapsed() / 1000.0);
    }
    for (int v = 0; v < s.views; ++v, ++j) {
        const QString view = name('V', v);
        // Each view needs a table that already exists, hence tables first; the modulo keeps the
        // number within those created.
        run(QStringLiteral("CREATE VIEW %1 AS SELECT ID, NAME FROM %2").arg(view, name('T', v % s.tables)));
        run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(view, grantees(j)));
    }
    for (int p = 0; p < s.procedures; ++p, ++j) {
        const QString procedure = name('P', p);
        run(QStringLiteral("CREATE PROCEDURE %1 AS BEGIN END").arg(procedure));
        run(QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO %2").arg(procedure, grantees(j)));
    }
    for (int k = 0; k < s.ofEachOtherKind; ++k) {
        const QString function = name('F', k);
        run(QStringLiteral("CREATE FUNCTION %1 RETURNS INTEGER AS BEGIN RETURN 1; END").arg(function));
        run(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(function, grantees(j++)));
        const QString package = name('K', k);
        // The header has to exist before its body can be created, and the body must implement the
        // P the header declares, even if it does nothing.
        run(QStringLiteral("CREATE PACKAGE %1 AS BEGIN PROCEDURE P; END").arg(package));
        run(QStringLiteral("CREATE PACKAGE BODY %1 AS BEGIN PROCEDURE P AS BEGIN END END").arg(package));
        run(QStringLiteral("GRANT EXECUTE ON PACKAGE %1 TO %2").arg(package, grantees(j++)));
        const QString sequence = name('S', k);
        run(QStringLiteral("CREATE SEQUENCE %1").arg(sequence));
        run(QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(sequence, grantees(j++)));
        const QString exception = name('E', k);
        run(QStringLiteral("CREATE EXCEPTION %1 'raised'").arg(exception));
        run(QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO %2").arg(exception, grantees(j++)));
    }
    // Roles hold rights as users do, on 26 tables each; every user is a member of one role, every
    // second user of two.
    for (int r = 0; r < s.roles; ++r) {
        // Role r takes the 26 tables from r * 26 on, so the next role starts where this one ends,
        // wrapping round at the last table.
        const QString role = name('R', r);
        run(QStringLiteral("CREATE ROLE %1").arg(role));
        for (int k = 0; k < 26; ++k)
            run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2")
                    .arg(name('T', (r * 26 + k) % s.tables), role));
    }
    for (int u = 0; u < s.users; ++u) {
        // Roles are dealt out in turn, and even-numbered users get a second grant spread by
        // another step. With 200 roles, U00002 is given R00002 and then R00017, from 2 * 7 + 3.
        run(QStringLiteral("GRANT %1 TO %2").arg(name('R', u % s.roles), name('U', u)));
        if (u % 2 == 0)
            run(QStringLiteral("GRANT %1 TO %2").arg(name('R', (u * 7 + 3) % s.roles), name('U', u)));
    }
    connection.close();
    // QFile::rename does not overwrite an existing file, so any old one goes first. The connection
    // is closed before this so that the file is no longer in use by it.
    QFile::remove(file);
    if (!QFile::rename(part, file))
        qFatal("cannot move %s into place", qPrintable(part));
    std::fprintf(stderr, "catalogue %d generated in %.0f s: %s\n", relations, timer.elapsed() / 1000.0,
                 qPrintable(file));
}

// Gives one value per name, in the order the parser lists them, because the raw statement binds by
// position. From is left empty and To is U+FFFF, the highest UTF-16 unit, so a query using them as
// the bounds of a name range is not narrowed by them.
QStringList parametersOf(const QString &sql, const QString &name, const QString &kind)
{
    QStringList names;
    platform::parseParameters(sql, &names);
    QStringList values;
    for (const QString &n : names) {
        if (n == QLatin1String("From"))
            values << QString();
        else if (n == QLatin1String("To"))
            values << QString(QChar(0xFFFF));
        else
            values << (n == QLatin1String("Kind") ? kind : name);
    }
    return values;
}

// Reads the values out of a query of the program by position, so that the raw run can be given the
// same ones.
QStringList parametersOf(const platform::Query *query)
{
    QStringList values;
    for (int i = 0; i < query->paramNames().size(); ++i)
        values << query->param(i);
    return values;
}

// ---- RawSql -----------------------------------------------------------------------------------

struct RawSql::Impl
{
    // Turns every error status into an FbException, so the calls below need no check after each
    // one.
    ThrowStatusWrapper st{master()->getStatus()};
    IAttachment *attachment = nullptr;
    ITransaction *read = nullptr;
    // Statements kept prepared by run, keyed by the SQL as the caller wrote it, before its
    // parameter names are parsed out.
    QHash<QString, IStatement *> kept;

    // Releases in order of dependence: statements, then the transaction, then the attachment. The
    // status goes last because each of those calls uses it. Exceptions stop here, as a destructor
    // must not let them out.
    ~Impl()
    {
        try {
            for (IStatement *statement : std::as_const(kept))
                statement->free(&st);
            if (read)
                read->commit(&st);
            if (attachment)
                attachment->detach(&st);
        } catch (const FbException &) {
        }
        st.dispose();
    }

    // Runs a prepared statement once and fetches every row; answers the number of rows.
    long fetchAll(IStatement *statement, const QStringList &parameters)
    {
        // The metadata objects are counted references, so each one obtained here is released once
        // it is no longer needed.
        IMessageMetadata *declared = statement->getInputMetadata(&st);
        IMessageMetadata *inMeta = nullptr;
        std::vector<unsigned char> in;
        const unsigned inCount = declared->getCount(&st);
        if (inCount > 0) {
            QList<QByteArray> encoded;
            for (const QString &p : parameters)
                encoded << p.toUtf8();
            // Describes every parameter as text, whatever type the server declared, and leaves the
            // conversion to the server.
            IMetadataBuilder *builder = declared->getBuilder(&st);
            for (unsigned i = 0; i < inCount; ++i) {
                // In Firebird the low bit of a type code marks the value as nullable; the matching
                // null indicator is set to 0 below, meaning not null.
                builder->setType(&st, i, SQL_VARYING + 1);
                // An empty value is still described with a length of one byte. A parameter missing
                // from the list is sent as an empty string, since value() answers an empty array
                // past the end.
                builder->setLength(&st, i, std::max<unsigned>(1, unsigned(encoded.value(int(i)).size())));
                builder->setCharSet(&st, i, 4);
                builder->setScale(&st, i, 0);
            }
            inMeta = builder->getMetadata(&st);
            builder->release();
            // Sized from the finished metadata, which alone knows the offsets and padding of the
            // message.
            in.assign(inMeta->getMessageLength(&st), 0);
            for (unsigned i = 0; i < inCount; ++i) {
                const QByteArray value = encoded.value(int(i));
                // A varying value is a two-byte length followed by its bytes: "ANNA" is stored as
                // the number 4 and then four bytes, with no terminator.
                const auto n = static_cast<unsigned short>(value.size());
                std::memcpy(in.data() + inMeta->getOffset(&st, i), &n, sizeof n);
                std::memcpy(in.data() + inMeta->getOffset(&st, i) + 2, value.constData(), n);
                *reinterpret_cast<short *>(in.data() + inMeta->getNullOffset(&st, i)) = 0;
            }
        }
        declared->release();
        IMessageMetadata *outMeta = statement->getOutputMetadata(&st);
        std::vector<unsigned char> row(outMeta->getMessageLength(&st));
        IResultSet *cursor = statement->openCursor(&st, read, inMeta, in.empty() ? nullptr : in.data(), outMeta, 0);
        // Each row overwrites the last in the same buffer and nothing is decoded, so the time is
        // that of the server and the transfer alone.
        long rows = 0;
        while (cursor->fetchNext(&st, row.data()) == IStatus::RESULT_OK)
            ++rows;
        // A successful close also releases the cursor, so no release follows.
        cursor->close(&st);
        outMeta->release();
        if (inMeta)
            inMeta->release();
        return rows;
    }
};

RawSql::RawSql(const QString &database) : m_impl(std::make_unique<Impl>())
{
    // Read only and read committed: the one transaction can stay open for the object's whole life
    // and still see what statements() has committed. With record versions and no wait, it does not
    // stand still for a writer.
    static const unsigned char readTpb[]
        = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    try {
        IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&m_impl->st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_impl->st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&m_impl->st, isc_dpb_password, "masterkey");
        // Must agree with the toUtf8 calls that encode the SQL and the parameter values.
        dpb->insertString(&m_impl->st, isc_dpb_lc_ctype, "UTF8");
        IProvider *provider = master()->getDispatcher();
        m_impl->attachment = provider->attachDatabase(&m_impl->st, database.toUtf8().constData(),
                                                      dpb->getBufferLength(&m_impl->st), dpb->getBuffer(&m_impl->st));
        provider->release();
        dpb->dispose();
        m_impl->read = m_impl->attachment->startTransaction(&m_impl->st, sizeof readTpb, readTpb);
    } catch (const FbException &e) {
        fail(e, "raw attachment");
    }
}

RawSql::~RawSql() = default;

// One unmeasured fetch comes first, so the median describes a warm cache.
double RawSql::select(const QString &sql, const QStringList &parameters, int times)
{
    return timeFetch(sql, parameters, times, true);
}

// Times a single execution. The statement is prepared on the first call with this SQL, outside the
// measured part, and reused by later calls.
double RawSql::run(const QString &sql, const QStringList &parameters)
{
    try {
        // A reference into the hash: a new entry starts as null, and assigning to it below is what
        // keeps the statement for the next call.
        IStatement *&statement = m_impl->kept[sql];
        if (!statement) {
            QStringList names;
            const QString serverText = platform::parseParameters(sql, &names);
            statement = m_impl->attachment->prepare(&m_impl->st, m_impl->read, 0, serverText.toUtf8().constData(),
                                                    SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        }
        return timed([&] { m_fetched = m_impl->fetchAll(statement, parameters); });
    } catch (const FbException &e) {
        fail(e, qPrintable(sql));
    }
}

// Measures one fetch with no warm-up, so the cost of pages not yet in the cache is included.
double RawSql::selectOnce(const QString &sql, const QStringList &parameters)
{
    return timeFetch(sql, parameters, 1, false);
}

// Prepares the statement, warms the cache first when asked (as the program's first opening
// does), and answers the median milliseconds of `times` openings and full fetches.
double RawSql::timeFetch(const QString &sql, const QStringList &parameters, int times, bool warm)
{
    try {
        QStringList names;
        const QString serverText = platform::parseParameters(sql, &names);
        IStatement *statement
            = m_impl->attachment->prepare(&m_impl->st, m_impl->read, 0, serverText.toUtf8().constData(), SQL_DIALECT_V6,
                                          IStatement::PREPARE_PREFETCH_METADATA);
        if (warm)
            m_impl->fetchAll(statement, parameters);
        // Preparation is over by now and is not part of the result. m_fetched ends up with the row
        // count of the last run.
        const double ms = millisecondsPer(times, [&] { m_fetched = m_impl->fetchAll(statement, parameters); });
        statement->free(&m_impl->st);
        return ms;
    } catch (const FbException &e) {
        fail(e, qPrintable(sql));
    }
}

// Runs the statements in one transaction of their own, separate from the read-only one. The time
// covers its start, the preparing and execution of each statement, and the commit.
double RawSql::statements(const QStringList &statements)
{
    try {
        QElapsedTimer timer;
        timer.start();
        ITransaction *write = m_impl->attachment->startTransaction(&m_impl->st, 0, nullptr);
        for (const QString &sql : statements)
            m_impl->attachment->execute(&m_impl->st, write, 0, sql.toUtf8().constData(), SQL_DIALECT_V6, nullptr,
                                        nullptr, nullptr, nullptr);
        write->commit(&m_impl->st);
        return timer.nsecsElapsed() / 1e6;
    } catch (const FbException &e) {
        fail(e, qPrintable(statements.join(QLatin1Char('\n'))));
    }
}

// ---- Timing, memory, the table ---------------------------------------------------------------

double millisecondsPer(int times, const std::function<void()> &step)
{
    // Gives the middle sample, which one slow run cannot shift as it would a mean. An even count
    // takes the upper of the two middle ones: of four samples, the third smallest. Zero runs give
    // 0; times must not be negative.
    std::vector<double> samples;
    samples.reserve(size_t(times));
    QElapsedTimer timer;
    for (int i = 0; i < times; ++i) {
        timer.start();
        step();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

double timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    // Nanoseconds are divided down because elapsed() gives whole milliseconds, too coarse for
    // short steps.
    return timer.nsecsElapsed() / 1e6;
}

// Picks a whole turn by its ratio, so that the two times returned were measured together. Ratios
// of 1.2, 3.0 and 1.4 give the turn with 1.4; no turns give a default Beside.
Beside medianTurn(std::vector<Beside> turns)
{
    if (turns.empty())
        return {};
    std::sort(turns.begin(), turns.end(), [](const Beside &a, const Beside &b) { return a.ratio < b.ratio; });
    return turns[turns.size() / 2];
}

// Runs the program and the raw side alternately, so that a change in the machine's load falls on
// both. Each callback answers its own milliseconds; a raw time of zero makes the ratio 0 rather
// than dividing by it.
Beside timeBeside(int times, const std::function<double()> &program, const std::function<double()> &raw)
{
    std::vector<Beside> turns;
    for (int i = 0; i < times; ++i) {
        Beside turn;
        turn.program = program();
        turn.raw = raw();
        turn.ratio = turn.raw > 0 ? turn.program / turn.raw : 0;
        turns.push_back(turn);
    }
    return medianTurn(turns);
}

// Reads one figure from the Linux process status: "VmRSS:   5120 kB" gives 5120. The key includes
// its colon. Answers -1 where the file cannot be opened or has no such line.
static long statusKb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted(key);
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

long residentKb()
{
    return statusKb("VmRSS:");
}

// The high-water mark of the whole process: it does not fall when memory is freed, so it includes
// whatever ran before the call.
long peakResidentKb()
{
    return statusKb("VmHWM:");
}

// Also reports the result at once on stderr, so that a long run shows its progress while stdout
// stays free for the table.
void Table::add(const QString &operation, double program, double raw, const QString &rawWhat, double limit,
                double ratio)
{
    m_results.push_back({operation, program, raw, rawWhat, limit, ratio});
    std::fprintf(stderr, "  %-44s %9.2f ms  raw %8.2f ms  limit %8.2f\n", qPrintable(operation), program, raw, limit);
}

// Writes a Markdown table and then the notes. A raw time or limit of zero counts as not given and
// leaves its cells blank.
void Table::print(const QString &title) const
{
    std::printf("\n%s\n\n", qPrintable(title));
    std::printf("| operation | Kelvaron ms | raw ms | ratio | target ms | met | raw cost covers |\n");
    std::printf("|---|--:|--:|--:|--:|:-:|---|\n");
    for (const Result &r : m_results) {
        const QString raw = r.raw > 0 ? QString::number(r.raw, 'f', 2) : QString();
        // A ratio handed to add, such as the median of paired turns, goes before the quotient of
        // the two times.
        const double value = r.ratio > 0 ? r.ratio : r.raw > 0 ? r.program / r.raw : 0;
        const QString ratio = r.raw > 0 ? QString::number(value, 'f', 2) + QStringLiteral("×") : QString();
        const QString limit = r.limit > 0 ? QString::number(r.limit, 'f', 2) : QString();
        // With a given ratio the limit is checked against ratio times raw, not the program's own
        // time: ratio 1.5, raw 10 and limit 16 is met at 15, even if the program time reads 17.
        const bool within = r.ratio > 0 ? r.ratio * r.raw <= r.limit : r.program <= r.limit;
        const QString met = r.limit > 0 ? (within ? QStringLiteral("yes") : QStringLiteral("no")) : QString();
        std::printf("| %s | %.2f | %s | %s | %s | %s | %s |\n", qPrintable(r.operation), r.program, qPrintable(raw),
                    qPrintable(ratio), qPrintable(limit), qPrintable(met), qPrintable(r.rawWhat));
    }
    for (const QString &n : m_notes)
        std::printf("\n%s\n", qPrintable(n));
    std::fflush(stdout);
}

} // namespace bench
