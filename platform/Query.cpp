/*
 * Turns lines of SQL with named parameters into a statement for the server and runs it along one
 * of two paths. Opening for reading goes through fetch, which parses the text when first needed,
 * prepares it once and runs that preparation with the current parameter values. execSql neither
 * parses nor prepares: it hands the joined lines to a write transaction. A change of the text
 * passes through textChanged, which drops both the preparation and the parsed parameters, so
 * values must be set after the last line is added.
 */
#include "platform/Query.h"

#include "platform/Connection.h"
#include "platform/Errors.h"

namespace platform {

// Copies the text in one pass, stepping over quoted parts and comments whole so that a colon
// inside them is not taken for a parameter. "a = :ID and b = ':x'" becomes "a = ? and b = ':x'"
// with the one name ID. A name used twice is listed twice, which keeps the list in step with the
// question marks.
QString parseParameters(const QString &text, QStringList *names)
{
    QString out;
    out.reserve(text.size());
    names->clear();
    const int n = text.size();
    int i = 0;
    auto isNameStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isNamePart = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    // A doubled quote stands for the quote itself, so 'it''s' is one string. With
                    // no closing quote, j runs to n and the rest of the text is copied unchanged.
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += text.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            const int j = text.indexOf(QLatin1Char('\n'), i);
            const int end = j < 0 ? n : j;
            out += text.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int j = text.indexOf(QLatin1String("*/"), i + 2);
            const int end = j < 0 ? n : j + 2;
            out += text.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(text[i + 1])) {
            int j = i + 1;
            while (j < n && isNamePart(text[j]))
                ++j;
            names->append(text.mid(i + 1, j - i - 1));
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---- Query --------------------------------------------------------------------------------

Query::Query(Connection *connection, QObject *parent) : DataSet(parent), m_connection(connection)
{
    // The parsed names and their values survive the closing, so a later opening only has to
    // prepare again.
    connect(connection, &Connection::closing, this, [this] {
        close();
        m_prepared.reset();
    });
}

void Query::clearSql()
{
    m_sql.clear();
    textChanged();
}

void Query::addSql(const QString &line)
{
    m_sql << line;
    textChanged();
}

QString Query::text() const
{
    QString t;
    for (const QString &line : m_sql)
        t += line + QLatin1Char('\n');
    return t;
}

void Query::textChanged()
{
    close();
    m_prepared.reset();
    m_parsed = false;
}

void Query::parse() const
{
    if (m_parsed)
        return;
    m_serverText = parseParameters(text(), &m_paramNames);
    // Values restart as null strings, one per name, so both lists have the same length and share
    // their positions.
    m_paramValues = QStringList();
    for (int i = 0; i < m_paramNames.size(); ++i)
        m_paramValues << QString();
    m_parsed = true;
}

const QStringList &Query::paramNames() const
{
    parse();
    return m_paramNames;
}

QString Query::param(int index) const
{
    parse();
    // An index out of range answers an empty string here, whereas setParam throws for it.
    return m_paramValues.value(index);
}

void Query::prepare()
{
    if (m_prepared)
        return;
    parse();
    m_prepared = m_connection->prepare(m_serverText);
}

void Query::setParam(int index, const QString &value)
{
    parse();
    if (index < 0 || index >= m_paramValues.size())
        throw EngineError(QStringLiteral("Parameter index %1 out of range").arg(index));
    m_paramValues[index] = value;
}

ResultSet Query::fetch()
{
    if (m_sql.isEmpty())
        throw EngineError(QStringLiteral("No SQL statement available"));
    prepare();
    return m_prepared->run(m_paramValues);
}

void Query::execSql()
{
    // When the statement throws, control leaves before the commit.
    WriteTransaction transaction(m_connection);
    execSql(transaction);
    transaction.commit();
}

QString Query::execSql(WriteTransaction &transaction)
{
    if (m_sql.isEmpty())
        throw EngineError(QStringLiteral("No SQL statement available"));
    // The lines go out as written: a ":Name" is not replaced, and unlike text() no line break
    // follows the last line.
    const QString statement = m_sql.join(QLatin1Char('\n'));
    // Emitted before the statement is sent, so listeners also hear of one that then fails.
    emit executing(statement);
    return transaction.execute(statement);
}

} // namespace platform
