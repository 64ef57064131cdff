#pragma once

#include "rules/Names.h"
#include "rules/PlanRows.h"

// The GRANT and REVOKE texts the program sends, and the words its questions use for rows.
namespace plans {

// "user", "role", "procedure", ...: how a question names the kind of a row's holder.
QString granteeKindText(GranteeKind kind);
// "function", "package", "sequence", "exception"; empty for relations and procedures, whose
// names the questions have always given bare.
QString objectKindText(ObjectKind kind);
// The statements as text. A grantee given as typed is sent bare so that the server folds it;
// every catalogue name goes through the quoting function.
QString grantSql(const Row &row, names::NameKind userKind = names::NameKind::Catalogue);
// optionOnly: only the grant option goes (of a membership, the admin option).
QString revokeSql(const Row &row, const Login &login, bool optionOnly = false);
// A default membership made an ordinary one: "REVOKE DEFAULT HR_CLERK FROM ANNA".
QString revokeDefaultSql(const Row &row, const Login &login);
// "SELECT", "UPDATE (NAME)", "REFERENCES", ...
QString privilegeText(QChar code, const QString &column = {});
QString keyword(QChar code);

// "user ALICE SELECT on PARTS, role MANAGER INSERT on PARTS, ... and 3 more"
QString describeRows(const Rows &rows, int shown = 10);
// Every row with its grantor: "user WORKER SELECT on PARTS (granted by BOSS), ..."
QString describeGrants(const Rows &rows);

} // namespace plans
