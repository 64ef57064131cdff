// Browsing: the view switch, master/detail synchronisation, the privilege flags, positioning
// by name and type-to-jump.

#include "privileges/Browsing.h"
#include "forms/PrivEdit.h"
#include "platform/Errors.h"
#include "rules/Catalogue.h"
#include "rules/Names.h"

#include <QLabel>
#include <QRadioButton>

using platform::DataSet;
using platform::DisabledControls;
using platform::Query;

namespace {

void installText(Query *query, const QStringList &lines)
{
    for (const QString &line : lines)
        query->addSql(line);
}

// Binds field 0 to the column the new text returns. The one-letter name in between makes the
// final rename valid whether or not the field already had that name.
void bindNameField(Query *query, const char *intermediate, const char *column)
{
    query->field(0)->setFieldName(QLatin1String(intermediate));
    query->field(0)->setFieldName(QLatin1String(column));
}

} // namespace

void TKelvaronForm::ByRadioClick()
{
    if (!Database->connected())
        return;

    QString userName;
    QString relationName;
    QString relationKind;
    if (UserSet && UserSet->active()) {
        userName = UserSet->field(0)->asString();
        relationName = RelationSet->field(0)->asString();
        relationKind = RelationSet->kindAt(RelationSet->recNo());
    }

    const bool byUser = ByUserRadio->isChecked();
    UserSet = byUser ? MasterQuery : DetailQuery;
    RelationSet = byUser ? DetailQuery : MasterQuery;
    MasterLabel->setText(byUser ? QStringLiteral("Users") : QStringLiteral("Relations"));
    DetailLabel->setText(byUser ? QStringLiteral("Relations") : QStringLiteral("Users"));
    nameListsAfterCaptions();

    // A switch lets go of the names kept after a change: each list shows what the server holds.
    MasterQuery->forgetKeptName();
    DetailQuery->forgetKeptName();
    DetailQuery->close();
    MasterQuery->close();
    PrivQuery->close();
    UserSet->clearSql();
    RelationSet->clearSql();
    PrivQuery->clearSql();

    installText(UserSet, catalogue::userListSql());
    bindNameField(UserSet, "U", "RDB$USER");
    installText(RelationSet, catalogue::relationListSql());
    bindNameField(RelationSet, "T", "RDB$RELATION_NAME");
    if (MasterQuery == UserSet) {
        installText(PrivQuery, catalogue::privilegesOfUserSql());
        bindNameField(PrivQuery, "T", "RDB$RELATION_NAME");
    } else {
        installText(PrivQuery, catalogue::privilegesOnRelationSql());
        bindNameField(PrivQuery, "U", "RDB$USER");
    }
    UserSet->setKindField(-1);
    RelationSet->setKindField((RelationSet == MasterQuery ? MasterQueryKind : DetailQueryKind)->index());
    UserSet->prepare();
    RelationSet->prepare();
    PrivQuery->prepare();

    DetailGrid->gridModel()->setColumnField(0, DetailQueryName->fieldName());
    // Three queries: the master is opened and positioned without re-reading anything per
    // row, then the privilege rows of its final row, then the detail, whose flags are
    // calculated as it is fetched.
    {
        EventsSuppressed suppress(this);
        MasterQuery->open();
        if (!userName.isEmpty()) {
            if (byUser)
                LocateName(MasterQuery, 0, userName, false);
            else
                locateObject(MasterQuery, relationName, relationKind);
        }
    }
    openDetail();
    if (!userName.isEmpty()) {
        if (byUser)
            locateObject(DetailQuery, relationName, relationKind);
        else
            LocateName(DetailQuery, 0, userName, false);
    }
}

// The row of the name and kind, or, when the list does not hold it, the first row not less
// than the name (past the same name's lesser kinds).
void TKelvaronForm::locateObject(DataSet *list, const QString &name, const QString &kind)
{
    const int row = list->rowOf(name, kind);
    if (row < 0) {
        LocateName(list, 0, name, false);
        while (list->recNo() >= 0 && list->field(0)->asString() == name && list->kindAt(list->recNo()) < kind
               && !list->eof()) {
            const int before = list->recNo();
            list->next();
            if (list->recNo() == before)
                break;
        }
        return;
    }
    DisabledControls disabled(list);
    if (row != list->recNo())
        list->moveTo(row);
}

// The privilege rows of the master's current name: of a relation, those of its own kind.
static void setPrivilegeParams(Query *privileges, const DataSet *master, bool relations)
{
    privileges->setParam(0, master->field(0)->asString());
    if (relations) {
        const QString kind = master->kindAt(master->recNo());
        privileges->setParam(1, QString::number(int(catalogue::objectTypeOf(catalogue::kindIn(kind)))));
    }
}

// The privilege rows of the master's current name, and the detail opened on them.
void TKelvaronForm::openDetail()
{
    DetailQuery->close();
    PrivQuery->close();
    if (MasterQuery->recordCount() > 0) {
        setPrivilegeParams(PrivQuery, MasterQuery, MasterQuery == RelationSet);
        PrivQuery->open();
        DetailQuery->open();
    }
    if (MasterQuery == RelationSet)
        CheckProcedure();
}

// The detail list does not depend on the master's row: a move re-reads only the privilege
// rows of the new name and calculates again the detail rows whose flags change.
void TKelvaronForm::MasterQueryAfterScroll()
{
    if (SuppressEvents)
        return;
    if (!DetailQuery->active() || MasterQuery->recordCount() <= 0) {
        openDetail();
        return;
    }
    RereadFlags();
    if (MasterQuery == RelationSet)
        CheckProcedure();
}

void TKelvaronForm::RereadFlags()
{
    // Whether every detail row shows the flags of the privilege rows read last: not so when
    // the detail was opened since without calculating them.
    const bool shown
        = PrivQuery->active() && m_flagsOf == std::make_pair(DetailQuery->generation(), PrivQuery->generation());
    const QHash<QString, unsigned> before = privilegeCodes();
    PrivQuery->close();
    setPrivilegeParams(PrivQuery, MasterQuery, MasterQuery == RelationSet);
    PrivQuery->open();
    // Then only the rows whose flags differ are calculated again, and none when none does;
    // else every row.
    const QHash<QString, unsigned> &after = privilegeCodes();
    std::vector<int> rows;
    if (shown) {
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (after.value(it.key()) != it.value())
                rows.push_back(detailRowOf(it.key()));
        }
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!before.contains(it.key()))
                rows.push_back(detailRowOf(it.key()));
        }
    } else {
        for (int r = 0; r < DetailQuery->recordCount(); ++r)
            rows.push_back(r);
    }
    if (!rows.empty())
        DetailQuery->recalculate(rows);
    if (DetailQuery->active())
        m_flagsOf = {DetailQuery->generation(), PrivQuery->generation()};
}

void TKelvaronForm::DetailQueryAfterScroll()
{
    if (DetailQuery == RelationSet)
        CheckProcedure();
}

void TKelvaronForm::CheckProcedure()
{
    // Each row of the relation list says what it is.
    RelationKind = catalogue::kindIn(RelationSet->kindAt(RelationSet->recNo()));
    IsProcedure = RelationKind == QChar(catalogue::kind::Procedure);
}

plans::ObjectKind TKelvaronForm::relationObject() const
{
    return plans::ObjectKind(catalogue::objectTypeOf(RelationKind));
}

catalogue::ObjectType TKelvaronForm::detailRowType(int row) const
{
    if (DetailQuery == RelationSet)
        return catalogue::objectTypeOf(catalogue::kindIn(DetailQuery->kindAt(row)));
    // The master's row, which the flags follow before CheckProcedure has caught up with it.
    return catalogue::objectTypeOf(catalogue::kindIn(MasterQuery->kindAt(MasterQuery->recNo())));
}

QString TKelvaronForm::flagKey(const QString &name, catalogue::ObjectType type) const
{
    if (DetailQuery != RelationSet)
        return name;
    return name + QChar(0) + QString::number(int(type));
}

int TKelvaronForm::detailRowOf(const QString &key) const
{
    if (DetailQuery != RelationSet)
        return DetailQuery->rowOf(key);
    const int split = key.indexOf(QChar(0));
    const QString name = key.left(split);
    const auto type = catalogue::ObjectType(key.mid(split + 1).toInt());
    const int row = DetailQuery->rowOf(name, catalogue::kindOf(type));
    // A relation is listed as a table or as a view.
    if (row < 0 && type == catalogue::ObjectType::Relation)
        return DetailQuery->rowOf(name, QChar(catalogue::kind::View));
    return row;
}

platform::Field *TKelvaronForm::flagField(catalogue::Flag flag) const
{
    platform::Field *const fields[]
        = {DetailQuerySelect, DetailQueryUpdate, DetailQueryInsert, DetailQueryDelete, DetailQueryExecute};
    return fields[int(flag) - 1];
}

// Both lists read again from the server, each keeping its current name (with empty flags when
// the server no longer lists it, until the user moves that list); the privilege rows and the
// flags follow the master's row.
void TKelvaronForm::RereadLists()
{
    if (!connectedToLists() || !MasterQuery->active())
        return;
    MasterQuery->keepCurrentName();
    DetailQuery->keepCurrentName();
    platform::Bookmark master = MasterQuery->getBookmark();
    platform::Bookmark detail = DetailQuery->getBookmark();
    {
        DisabledControls disabledMaster(MasterQuery);
        DisabledControls disabledDetail(DetailQuery);
        {
            EventsSuppressed suppress(this);
            MasterQuery->close();
            MasterQuery->open();
            MasterQuery->gotoBookmark(master);
        }
        openDetail();
        DetailQuery->gotoBookmark(detail);
    }
    DataSet::freeBookmark(master);
    DataSet::freeBookmark(detail);
}

// The codes each name holds in the rows of PrivQuery, gathered once per opening of it.
const QHash<QString, unsigned> &TKelvaronForm::privilegeCodes()
{
    if (!PrivQuery->active()) {
        m_privilegeCodes.clear();
        m_privilegeCodesOf = 0;
    } else if (m_privilegeCodesOf != PrivQuery->generation()) {
        m_privilegeCodes.clear();
        const int rows = PrivQuery->recordCount();
        for (int r = 0; r < rows; ++r) {
            const auto type = catalogue::ObjectType(PrivQuery->valueAt(r, PrivQueryObjectType->index()).toInt());
            m_privilegeCodes[flagKey(PrivQuery->valueAt(r, PrivQueryName->index()), type)]
                |= catalogue::flagBit(PrivQuery->valueAt(r, PrivQueryPrivilege->index()));
        }
        m_privilegeCodesOf = PrivQuery->generation();
    }
    return m_privilegeCodes;
}

// The flags of one detail row: the codes its name holds in the privilege rows of the
// master's current entry.
void TKelvaronForm::DetailQueryCalcFields()
{
    if (SuppressEvents || !PrivQuery->active())
        return;
    // Calculated while the detail opens, or again by RereadFlags, which notes it itself.
    m_flagsOf = {DetailQuery->generation(), PrivQuery->generation()};
    const catalogue::ObjectType type = DetailQuery == RelationSet
                                           ? catalogue::objectTypeOf(catalogue::kindIn(DetailQueryKind->asString()))
                                           : detailRowType(-1);
    const unsigned held = privilegeCodes().value(flagKey(DetailQueryName->asString(), type));
    for (int i = 0; i < catalogue::flagCount; ++i) {
        const auto flag = catalogue::Flag(i + 1);
        if (held & (1u << i))
            flagField(flag)->setAsString(QString(catalogue::codeOf(flag, type)));
    }
}

// The search compares in memory and moves the dataset once: first, then to the row found.
void browsing::locateName(DataSet *dataSet, int fieldIndex, const QString &value, bool reopen)
{
    DisabledControls disabled(dataSet);
    if (reopen) {
        dataSet->close();
        dataSet->open();
    }
    dataSet->first();
    const int rows = dataSet->recordCount();
    const int row = dataSet->lowerBound(fieldIndex, value, names::compare);
    if (row >= rows && rows > 0)
        dataSet->last();
    else if (row > 0)
        dataSet->moveTo(row);
}

void TKelvaronForm::LocateName(DataSet *DataSet, int FieldIndex, const QString &Value, bool Reopen)
{
    browsing::locateName(DataSet, FieldIndex, Value, Reopen);
}

void TKelvaronForm::DBGridKeyDown(platform::DataGrid *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    if (!Database->connected())
        return;
    const bool letter = Key >= Qt::Key_A && Key <= Qt::Key_Z;
    if (!letter || (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return;
    {
        EventsSuppressed suppress(this);
        LocateName(Sender->dataSet(), 0, QString(QChar(Key)), false);
        Key = 0;
    }
    // A jump in the detail needs no query: its flags are already there.
    if (Sender->dataSet() == MasterQuery)
        MasterQueryAfterScroll();
    platform::abortSilently();
}
