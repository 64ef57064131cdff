#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Query;
}

// What the benchmarks share: generated catalogues of a given size, cached outside the
// repository; the raw cost of SQL through the client library on an attachment of its own;
// and the table of results printed at the end of a run.
namespace bench {

// A catalogue of about `relations` relations (tables, views and procedures), users in
// proportion (2,000 at 6,050 relations) and about 37 privilege rows per relation; beside them a
// tenth as many of each other kind that takes a right (functions, packages, sequences,
// exceptions), granted as the procedures are; a role for every ten users.
struct Scale
{
    int relations = 0;
    int tables = 0;
    int views = 0;
    int procedures = 0;
    int users = 0;
    int ofEachOtherKind = 0;
    int roles = 0; // each holding rights like a user; every user a member of one or two
};
Scale scaleFor(int relations);

// The cached database file of that size: $XDG_CACHE_HOME/kelvaron-bench (or ~/.cache).
QString cachedCatalogue(int relations);
// The cached file, generated first when it is missing (minutes at the largest size).
QString openCatalogue(int relations);
// Builds the catalogue into file (written beside it and renamed when complete).
void generateCatalogue(int relations, const QString &file);

// A second attachment in the benchmark's own process, outside the program's engine layer:
// statements prepared once, then opened and fetched in full, nothing decoded.
class RawSql
{
public:
    explicit RawSql(const QString &database);
    ~RawSql();
    RawSql(const RawSql &) = delete;
    RawSql &operator=(const RawSql &) = delete;

    // Milliseconds per opening and full fetch (the median of `times`), parameters (":Name") as
    // text.
    double select(const QString &sql, const QStringList &parameters = {}, int times = 20);
    // Milliseconds of the first opening and full fetch after preparing: the pages it reads are
    // as cold as they were for the program's own first reading.
    double selectOnce(const QString &sql, const QStringList &parameters = {});
    // Milliseconds of one opening and full fetch of a statement prepared at its first use and
    // kept, as the program keeps its own: what the program pays for a read it makes again and
    // again, measured at the same moment as the program's own.
    double run(const QString &sql, const QStringList &parameters = {});
    // Milliseconds for the statements in one write transaction with its commit.
    double statements(const QStringList &statements);
    long fetched() const { return m_fetched; }

private:
    double timeFetch(const QString &sql, const QStringList &parameters, int times, bool warm);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    long m_fetched = 0;
};

// The parameters of a text of named parameters (":Name"), in order: :Kind is given kind, :From
// and :To every object, every other the name.
QStringList parametersOf(const QString &sql, const QString &name, const QString &kind = {});
// The parameters the query was last opened with: what the window read.
QStringList parametersOf(const platform::Query *query);

// Milliseconds per call of step (the median of `times` calls).
double millisecondsPer(int times, const std::function<void()> &step);

// An operation of the program and the raw cost of what it needs, timed in turns so that both
// see the same load on a shared machine: the median milliseconds of each. Each function
// answers the milliseconds of one run.
struct Beside
{
    double program = 0;
    double raw = 0;
    double ratio = 0; // program / raw
};
// The turn whose ratio is the median of all turns' ratios: each turn's two figures did the
// same work side by side, so its ratio is the measure, and the figures shown are its own.
Beside medianTurn(std::vector<Beside> turns);
Beside timeBeside(int times, const std::function<double()> &program, const std::function<double()> &raw);
// Milliseconds of one call.
double timed(const std::function<void()> &step);

// Resident memory of this process now and at its peak, in kB.
long residentKb();
long peakResidentKb();

// One line of the results: the program's time beside the raw cost of what it needs.
struct Result
{
    QString operation;
    double program = 0;
    double raw = 0; // 0: no raw figure
    QString rawWhat; // what the raw figure covers
    double limit = 0; // the target in ms, 0: none
    double ratio = 0; // 0: program / raw
};

class Table
{
public:
    // limit: the target this operation is held to, in ms (0: none).
    // ratio: given when it is not program / raw; the target is then met when it is at most
    // limit / raw.
    void add(const QString &operation, double program, double raw, const QString &rawWhat, double limit = 0,
             double ratio = 0);
    void note(const QString &line) { m_notes << line; }
    void print(const QString &title) const;
    const std::vector<Result> &results() const { return m_results; }

private:
    std::vector<Result> m_results;
    QStringList m_notes;
};

} // namespace bench
