/*
 * Orders names, decides when a name needs quotes in a statement, and checks a user name that was
 * typed in. Quoting and checking rest on the same two tests, the ASCII shape of an identifier and
 * the reserved word set, but quoting takes upper case letters only, while a typed name may have
 * lower case ones too. The functions keep no state apart from the word set, which is built once
 * and then only read, so they can be called in any order.
 */
#include "rules/Names.h"

#include <QSet>

namespace names {

// UTF-8 byte order without converting: UTF-16 code units sort the same way except that a
// surrogate (a character beyond U+FFFF) comes after every other unit in UTF-8.
int compare(const QString &a, const QString &b)
{
    // Only the common length is compared unit by unit; the sizes decide afterwards if no unit
    // differs.
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar x = a[i];
        const QChar y = b[i];
        if (x == y)
            continue;
        // Example: U+FF21 is the unit FF21 and U+1F600 starts with D83D. By plain unit value the
        // second would come first, but their UTF-8 forms start with EF and F0, so the surrogate
        // has to go last.
        if (x.isSurrogate() != y.isSurrogate())
            return x.isSurrogate() ? 1 : -1;
        // Two surrogates compare correctly by value as well, since the high one comes first in a
        // pair and grows with the character.
        return x.unicode() < y.unicode() ? -1 : 1;
    }
    // A name that is the start of another goes before it: "AB" before "ABC". Zero comes back only
    // for identical names, so case counts.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The case of the word does not matter: "select" and "Select" are both found.
bool isReservedWord(const QString &word)
{
    // Filled on the first call and kept. The order of the words has no effect on the lookup, but
    // each must be written in upper case, because the word looked for is converted to upper case
    // first.
    static const QSet<QString> reserved = [] {
        const char *words[] = {
            "ADD",
            "ADMIN",
            "ALL",
            "ALTER",
            "AND",
            "ANY",
            "AS",
            "AT",
            "AVG",
            "BEGIN",
            "BETWEEN",
            "BIGINT",
            "BIT_LENGTH",
            "BLOB",
            "BOOLEAN",
            "BOTH",
            "BY",
            "CASE",
            "CAST",
            "CHAR",
            "CHAR_LENGTH",
            "CHARACTER",
            "CHARACTER_LENGTH",
            "CHECK",
            "CLOSE",
            "COLLATE",
            "COLUMN",
            "COMMIT",
            "CONNECT",
            "CONSTRAINT",
            "CORR",
            "COUNT",
            "COVAR_POP",
            "COVAR_SAMP",
            "CREATE",
            "CROSS",
            "CURRENT",
            "CURRENT_CONNECTION",
            "CURRENT_DATE",
            "CURRENT_ROLE",
            "CURRENT_TIME",
            "CURRENT_TIMESTAMP",
            "CURRENT_TRANSACTION",
            "CURRENT_USER",
            "CURSOR",
            "DATE",
            "DAY",
            "DEC",
            "DECIMAL",
            "DECLARE",
            "DEFAULT",
            "DELETE",
            "DELETING",
            "DETERMINISTIC",
            "DISCONNECT",
            "DISTINCT",
            "DOUBLE",
            "DROP",
            "ELSE",
            "END",
            "ESCAPE",
            "EXECUTE",
            "EXISTS",
            "EXTERNAL",
            "EXTRACT",
            "FALSE",
            "FETCH",
            "FILTER",
            "FLOAT",
            "FOR",
            "FOREIGN",
            "FROM",
            "FULL",
            "FUNCTION",
            "GDSCODE",
            "GLOBAL",
            "GRANT",
            "GROUP",
            "HAVING",
            "HOUR",
            "IN",
            "INDEX",
            "INNER",
            "INSENSITIVE",
            "INSERT",
            "INSERTING",
            "INT",
            "INTEGER",
            "INTO",
            "IS",
            "JOIN",
            "LEADING",
            "LEFT",
            "LIKE",
            "LOCALTIME",
            "LOCALTIMESTAMP",
            // Reserved from Firebird 4 on: quoted for every server, which changes nothing of the
            // name on 3.
            "DECFLOAT",
            "INT128",
            "LATERAL",
            "LOCAL",
            "PUBLICATION",
            "RDB$ERROR",
            "RDB$GET_CONTEXT",
            "RDB$GET_TRANSACTION_CN",
            "RDB$RESET_CONTEXT",
            "RDB$ROLE_IN_USE",
            "RDB$SET_CONTEXT",
            "RDB$SYSTEM_PRIVILEGE",
            "RESETTING",
            "TIMEZONE_HOUR",
            "TIMEZONE_MINUTE",
            "UNBOUNDED",
            "VARBINARY",
            "WINDOW",
            "WITHOUT",
            "LONG",
            "LOWER",
            "MAX",
            "MERGE",
            "MIN",
            "MINUTE",
            "MONTH",
            "NATIONAL",
            "NATURAL",
            "NCHAR",
            "NO",
            "NOT",
            "NULL",
            "NUMERIC",
            "OCTET_LENGTH",
            "OF",
            "OFFSET",
            "ON",
            "ONLY",
            "OPEN",
            "OR",
            "ORDER",
            "OUTER",
            "OVER",
            "PARAMETER",
            "PLAN",
            "POSITION",
            "POST_EVENT",
            "PRECISION",
            "PRIMARY",
            "PROCEDURE",
            "RDB$DB_KEY",
            "RDB$RECORD_VERSION",
            "REAL",
            "RECORD_VERSION",
            "RECREATE",
            "RECURSIVE",
            "REFERENCES",
            "REGR_AVGX",
            "REGR_AVGY",
            "REGR_COUNT",
            "REGR_INTERCEPT",
            "REGR_R2",
            "REGR_SLOPE",
            "REGR_SXX",
            "REGR_SXY",
            "REGR_SYY",
            "RELEASE",
            "RETURN",
            "RETURNING_VALUES",
            "RETURNS",
            "REVOKE",
            "RIGHT",
            "ROLLBACK",
            "ROW",
            "ROW_COUNT",
            "ROWS",
            "SAVEPOINT",
            "SCROLL",
            "SECOND",
            "SELECT",
            "SENSITIVE",
            "SET",
            "SIMILAR",
            "SMALLINT",
            "SOME",
            "SQLCODE",
            "SQLSTATE",
            "START",
            "STDDEV_POP",
            "STDDEV_SAMP",
            "SUM",
            "TABLE",
            "THEN",
            "TIME",
            "TIMESTAMP",
            "TO",
            "TRAILING",
            "TRIGGER",
            "TRIM",
            "TRUE",
            "UNION",
            "UNIQUE",
            "UNKNOWN",
            "UPDATE",
            "UPDATING",
            "UPPER",
            "USER",
            "USING",
            "VALUE",
            "VALUES",
            "VAR_POP",
            "VAR_SAMP",
            "VARCHAR",
            "VARIABLE",
            "VARYING",
            "VIEW",
            "WHEN",
            "WHERE",
            "WHILE",
            "WITH",
            "YEAR",
        };
        QSet<QString> set;
        for (const char *w : words)
            set.insert(QLatin1String(w));
        return set;
    }();
    return reserved.contains(word.toUpper());
}

namespace {

// Compares with the ASCII ranges instead of asking QChar::isLetter, which would also accept
// letters such as "é" that an unquoted identifier cannot hold.
bool isAsciiLetter(QChar c, bool upperOnly)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (!upperOnly && c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isIdentifierPart(QChar c, bool upperOnly)
{
    return isAsciiLetter(c, upperOnly) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$')
           || c == QLatin1Char('_');
}

// The first character is held to a stricter rule than the rest: "T$1" passes, "1T", "$T" and "_T"
// do not. The empty test must come first, as front() needs at least one character.
bool hasIdentifierShape(const QString &name, bool upperOnly)
{
    if (name.isEmpty() || !isAsciiLetter(name.front(), upperOnly))
        return false;
    for (QChar c : name) {
        if (!isIdentifierPart(c, upperOnly))
            return false;
    }
    return true;
}

} // namespace

// Upper case only, because the server folds an unquoted name to upper case: abc without quotes
// would reach ABC, so a name stored as "abc" does not count as regular.
bool isRegularIdentifier(const QString &name)
{
    return hasIdentifierShape(name, true) && !isReservedWord(name);
}

// Returns the name as a statement has to spell it. EMPLOYEE stays bare, while Employee, MY TABLE
// and ORDER (a reserved word) get double quotes. A name of the Typed kind goes through unchanged,
// whatever it holds.
QString sqlName(const QString &name, NameKind kind)
{
    // An empty name stays empty: the statement is malformed and the server says so.
    if (kind == NameKind::Typed || name.isEmpty() || isRegularIdentifier(name))
        return name;
    // A quote inside the name is doubled before the outer ones are added, or it would end the
    // identifier early: A"B becomes "A""B". Adding the outer quotes first would double those too.
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Answers an empty string when the name is accepted, otherwise the message to show, so the caller
// tests the result for being empty.
QString checkTypedUserName(const QString &name)
{
    // 31 characters pass and 32 do not. An empty name fails the shape test and gets this message
    // too. Lower case letters are allowed here, unlike in a regular identifier.
    if (name.size() > 31 || !hasIdentifierShape(name, false))
        return QStringLiteral("\"%1\" is not a valid user name. A user name starts with a letter "
                              "(A to Z), continues with letters, digits, \"$\" or \"_\" and has "
                              "at most 31 characters.")
            .arg(name);
    // Reached only by names of the right shape, so the message about reserved words is given for a
    // name that has no other fault, such as "user".
    if (isReservedWord(name))
        return QStringLiteral("\"%1\" is a reserved word and cannot be used as a user name.").arg(name);
    return {};
}

// Changes a to z and leaves every other character alone, so "é" stays as it is and the length
// never changes. QString::toUpper() would convert by Unicode rules, where "ß" turns into "SS".
QString asciiUpper(const QString &text)
{
    // A copy is changed in place; the caller's string keeps its case.
    QString upper = text;
    for (QChar &c : upper) {
        // The range test keeps the arithmetic below within the alphabet: "q" is 113, and 113 - 97
        // + 65 gives 81, "Q".
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return upper;
}

} // namespace names
