// The privilege rows behind the flags: the page of a user's rows read for the screen, the
// memberships that say which roles count, and the rows as the flags show them.

#include "forms/PrivEdit.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "rules/Catalogue.h"

#include <QTimer>
#include <algorithm>

// The value of each parameter of the privilege rows' text: the master's current name, its
// object type (rows on an object, of its own kind), and the names of the detail list the rows
// of a user are read for. Each parameter may stand in several places of the text.
QString TKelvaronForm::privilegeParam(const QString &name, const FlagCover &cover) const
{
    if (name == QLatin1String("Kind"))
        return QString::number(
            int(catalogue::objectTypeOf(catalogue::kindIn(MasterQuery->kindAt(MasterQuery->recNo())))));
    if (name == QLatin1String("From"))
        return cover.from;
    if (name == QLatin1String("To"))
        return cover.to;
    return MasterQuery->field(0)->asString();
}

// Rows the reader supplied stand for the objects they were read for, wherever the screen
// stands now: a row drawn outside them reads its page.
void TKelvaronForm::openPrivileges(const FlagCover &cover) const
{
    PrivQuery->close();
    const FlagCover opened = m_suppliedCover ? *m_suppliedCover : cover;
    m_suppliedCover.reset();
    const QStringList &names = PrivQuery->paramNames();
    for (int i = 0; i < names.size(); ++i)
        PrivQuery->setParam(i, privilegeParam(names[i], opened));
    PrivQuery->open();
    m_cover = opened;
    m_coverFailed = false;
}

// The rows of the detail list a read of a user's rows covers: those on the screen with a page
// above and below, or, for a row far from the screen (asked for by a tooltip or assistive
// technology), the page around it.
TKelvaronForm::FlagCover TKelvaronForm::pageAround(int detailRow) const
{
    const int count = DetailQuery->recordCount();
    if (count <= 0 || DetailQuery != RelationSet)
        return {};
    int first = DetailGrid->rowAt(0);
    int last = DetailGrid->rowAt(DetailGrid->viewport()->height() - 1);
    if (first < 0)
        first = last = std::max(detailRow, 0);
    if (last < 0)
        last = count - 1;
    const int page = std::max(last - first + 1, 25);
    if (detailRow >= 0 && (detailRow < first - page || detailRow > last + page))
        first = last = detailRow;
    return {DetailQuery->valueAt(std::max(first - page, 0), 0),
            DetailQuery->valueAt(std::min(last + page, count - 1), 0)};
}

bool TKelvaronForm::covers(int detailRow) const
{
    if (DetailQuery != RelationSet)
        return true;
    if (m_cover.from.isNull())
        return false;
    const QString name = DetailQuery->valueAt(detailRow, 0);
    return names::compare(m_cover.from, name) <= 0 && names::compare(name, m_cover.to) <= 0;
}

// Asked while the grid draws: nothing may escape from here. A read that fails is not tried
// again before the next step; its error (a lost connection too) goes through the dispatch once
// the drawing is over, as any handler's would.
void TKelvaronForm::coverRow(int detailRow) const
{
    if (m_coverFailed || !PrivQuery->active() || covers(detailRow) || MasterQuery->recNo() < 0
        || !Database->connected())
        return;
    try {
        openPrivileges(pageAround(detailRow));
    } catch (const platform::EngineError &e) {
        m_coverFailed = true;
        QTimer::singleShot(0, this, [e] { platform::dispatch([&] { throw e; }); });
    }
}

void TKelvaronForm::requireCovered(int detailRow)
{
    if (!covers(detailRow))
        openPrivileges(pageAround(detailRow));
}

// The memberships read on the window's thread: after connecting when the reader could not read
// them, and after a command that changed one.
void TKelvaronForm::readMemberships()
{
    if (!Database->connected())
        return;
    takeMemberships(serverRows().memberships());
}

void TKelvaronForm::takeMemberships(std::vector<QVector<QString>> rows)
{
    m_membershipsStale = false;
    m_rolesPassOn = login().rolesFromFour();
    if (m_membershipsRead > 0 && rows == m_membershipRows)
        return;
    m_memberships = shown::Memberships(rows);
    m_membershipRows = std::move(rows);
    ++m_membershipsRead;
}

// The rows of PrivQuery as the flags show them, gathered once per opening of it; a user's with
// the memberships that tell which roles count for him.
const shown::Rows &TKelvaronForm::shownRows() const
{
    if (!PrivQuery->active()) {
        m_shownRows = {};
        m_shownRowsOf = 0;
    } else if (m_shownRowsOf != PrivQuery->generation() || m_shownMembershipsOf != m_membershipsRead) {
        const bool ofUser = DetailQuery == RelationSet;
        // The name the rows were read for, whatever the master stands on now.
        auto param = [this](const char *name) {
            return PrivQuery->param(int(PrivQuery->paramNames().indexOf(QLatin1String(name))));
        };
        const QString user = ofUser ? param("User") : QString();
        std::vector<shown::Row> rows = ofUser ? m_memberships.reaching(user) : std::vector<shown::Row>();
        const int count = PrivQuery->recordCount();
        rows.reserve(rows.size() + size_t(count));
        auto at = [&](int r, const platform::Field *f) { return PrivQuery->valueAt(r, f->index()); };
        // The rows on an object do not name it: those of its holders are on the relation shown,
        // a membership's on its role.
        const QString shownObject = ofUser ? QString() : param("Table");
        for (int r = 0; r < count; ++r) {
            shown::Row row;
            row.objectKind = catalogue::ObjectType(at(r, PrivQueryObjectType).toInt());
            row.code = catalogue::kindIn(at(r, PrivQueryPrivilege));
            const bool membership = row.objectKind == catalogue::ObjectType::Role && row.code == QLatin1Char('M');
            row.user = ofUser || !membership ? at(r, PrivQueryHolder) : at(r, PrivQueryName);
            row.object = ofUser ? at(r, PrivQueryName) : membership ? at(r, PrivQueryHolder) : shownObject;
            row.userKind = catalogue::GranteeType(at(r, PrivQueryHolderType).toInt());
            row.column = at(r, PrivQueryColumn);
            row.grantOption = at(r, PrivQueryGrantOption).toInt() != 0;
            row.grantor = at(r, PrivQueryGrantor);
            row.orphaned = at(r, PrivQueryOrphaned).toInt() != 0;
            rows.push_back(std::move(row));
        }
        m_shownRows = shown::Rows(std::move(rows), ofUser, user, m_memberships.roleNames(), m_rolesPassOn);
        if (ofUser)
            m_shownRows.setRolesHoldingRights(m_memberships.rolesHoldingRights());
        m_shownRowsOf = PrivQuery->generation();
        m_shownMembershipsOf = m_membershipsRead;
    }
    return m_shownRows;
}
