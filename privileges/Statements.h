#pragma once

#include "privileges/Names.h"

#include <QString>

// The GRANT and REVOKE texts. The procedure form grants or revokes EXECUTE whatever keyword
// is passed; no terminating semicolon, no grant option.
namespace statements {

QString grant(const QString &user, const QString &relation, const QString &privilege,
              bool isProcedure, names::NameKind userKind = names::NameKind::Catalogue);
QString revoke(const QString &user, const QString &relation, const QString &privilege,
               bool isProcedure, names::NameKind userKind = names::NameKind::Catalogue);

} // namespace statements
