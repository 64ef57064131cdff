#pragma once

#include "platform/DataSet.h"

#include <QStringList>

namespace platform {

class Connection;

// An SQL query on the one connection: text as lines, named input parameters (":Name")
// addressed by position, prepared once per text and re-opened inside the connection's read
// transaction so that each opening sees the latest commit.
class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(Connection *connection, QObject *parent = nullptr);

    const QStringList &sql() const { return m_sql; }
    // Any change of the text closes the query and discards its preparation.
    void clearSql();
    void addSql(const QString &line);
    // The statement: the lines joined with a line break after each.
    QString text() const;

    void prepare();
    bool prepared() const { return m_prepared != nullptr; }

    // The parameters named in the text, in order of appearance.
    const QStringList &paramNames() const;
    void setParam(int index, const QString &value);
    QString param(int index) const;

    // Executes the text as a statement without a result set, committed at once.
    void execSql();
    // The same inside a command's write transaction; answers the server's warning, if any.
    QString execSql(WriteTransaction &transaction);

signals:
    // The text of each statement execSql is about to send.
    void executing(const QString &statement);

protected:
    ResultSet fetch() override;

private:
    void textChanged();
    // Finds the parameters of the text when something first asks for them: a statement that
    // is only executed is never looked through.
    void parse() const;

    Connection *m_connection;
    QStringList m_sql;
    mutable bool m_parsed = true;
    mutable QString m_serverText; // the text with each ":Name" replaced by "?"
    mutable QStringList m_paramNames;
    mutable QStringList m_paramValues;
    std::unique_ptr<PreparedStatement> m_prepared;
};

// Splits SQL text into the server's form (":Name" replaced by "?") and the parameter names.
// Quoted strings, quoted identifiers and comments are left alone.
QString parseParameters(const QString &text, QStringList *names);

} // namespace platform
