#pragma once

#include <QString>

// Names of users, relations and procedures, and how they go into statements.
namespace names {

// Where a name comes from. A name read from the catalogue is the stored name and must reach
// exactly that object; a name the user typed is sent bare so that the server folds its case.
enum class NameKind { Catalogue, Typed };

// Ordinal comparison: byte by byte on the UTF-8 form, unsigned, case-sensitive; a prefix is
// less than the longer name.
int compare(const QString &a, const QString &b);

bool isReservedWord(const QString &word); // Firebird 3, case-insensitive
// Upper-case ASCII letters, digits, "$" and "_", starting with a letter, not reserved: the
// server stores it unchanged when it is sent bare.
bool isRegularIdentifier(const QString &name);

// The name as it goes into a statement. A catalogue name that is a regular identifier is sent
// as it is; any other catalogue name is delimited, inner double quotes doubled. A typed name
// is sent as typed (it must have passed checkTypedUserName).
QString sqlName(const QString &name, NameKind kind);

// Why a typed user name cannot be sent, or an empty string when it can: an ASCII letter
// followed by letters, digits, "$" or "_", at most 31 characters, not a reserved word.
QString checkTypedUserName(const QString &name);
// A bare name as the server stores it: a to z upper-cased, nothing else changed.
QString asciiUpper(const QString &text);

} // namespace names
