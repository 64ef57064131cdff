#pragma once

#include "rules/Plans.h"

#include <QDateTime>
#include <QString>

// The privileges as a script of GRANT statements that recreates them: a pure function of the
// rows, no connection, no file.
namespace plans {

struct ScriptHeader
{
    QString alias;
    QString database; // the connection string the alias stands for
    QString scope; // "the whole database", "user ALICE", "table PARTS"
    QString file; // where the script is saved
    QDateTime savedAt;
};

// One GRANT a line, each ending in ";": every grantee kind, grant options, column lists and
// memberships with the admin option, "GRANTED BY <grantor>" where the grantor is not the login;
// rows without a grantor and rows of a Unix group (which no GRANT can name) as comments; grants
// only, then COMMIT. A header comment says where it came from and how to run it.
QString privilegeScript(const Rows &rows, const ScriptHeader &header, const Login &login);

} // namespace plans
