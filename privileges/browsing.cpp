// Browsing: the view switch, master/detail synchronisation, the privilege flags, positioning
// by name and type-to-jump.

#include "forms/PrivEdit.h"
#include "platform/Errors.h"
#include "privileges/Browsing.h"
#include "privileges/Catalogue.h"
#include "privileges/Names.h"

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
    if (UserSet && UserSet->active()) {
        userName = UserSet->field(0)->asString();
        relationName = RelationSet->field(0)->asString();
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
    UserSet->prepare();
    RelationSet->prepare();
    PrivQuery->prepare();

    DetailGrid->gridModel()->setColumnField(0, DetailQuery->field(0)->fieldName());
    MasterQuery->open();

    if (userName.isEmpty())
        return;
    // The master is positioned without a re-read per row passed; the detail is then re-read
    // once for the master's final row and positioned in turn.
    {
        EventsSuppressed suppress(this);
        LocateName(MasterQuery, 0, byUser ? userName : relationName, false);
    }
    MasterQueryAfterScroll();
    LocateName(DetailQuery, 0, byUser ? relationName : userName, false);
}

void TKelvaronForm::MasterQueryAfterScroll()
{
    if (SuppressEvents)
        return;
    platform::Bookmark bookmark = DetailQuery->getBookmark();
    {
        DisabledControls disabled(DetailQuery);
        DetailQuery->close();
        PrivQuery->close();
        if (MasterQuery->recordCount() > 0) {
            PrivQuery->setParam(0, MasterQuery->field(0)->asString());
            PrivQuery->open();
            DetailQuery->open();
            DetailQuery->gotoBookmark(bookmark);
        }
    }
    DataSet::freeBookmark(bookmark);
    if (MasterQuery == RelationSet)
        CheckProcedure();
}

void TKelvaronForm::DetailQueryAfterScroll()
{
    if (DetailQuery == RelationSet)
        CheckProcedure();
}

void TKelvaronForm::CheckProcedure()
{
    // The procedures are read again with every reading of the relation list, so that a
    // procedure the list shows is known as one however recently it was made.
    if (RelationSet != m_proceduresReadFor || RelationSet->generation() != m_proceduresReadAt) {
        Procedures->close();
        Procedures->open();
        m_proceduresReadFor = RelationSet;
        m_proceduresReadAt = RelationSet->generation();
    }
    IsProcedure = Procedures->findKey(RelationSet->field(0)->asString());
}

void TKelvaronForm::RefreshPrivileges()
{
    PrivQuery->close();
    PrivQuery->open();
    platform::Bookmark bookmark = DetailQuery->getBookmark();
    {
        DisabledControls disabled(DetailQuery);
        DetailQuery->close();
        DetailQuery->open();
        DetailQuery->gotoBookmark(bookmark);
    }
    DataSet::freeBookmark(bookmark);
    MasterQuery->enableControls();
}

// The flags of one fetched detail row: the codes its name holds in the privilege rows of the
// master's current entry. The codes per name are gathered once per opening of PrivQuery.
void TKelvaronForm::DetailQueryCalcFields()
{
    if (SuppressEvents || !PrivQuery->active())
        return;
    if (m_privilegeCodesOf != PrivQuery->generation()) {
        m_privilegeCodes.clear();
        const int rows = PrivQuery->recordCount();
        for (int r = 0; r < rows; ++r) {
            m_privilegeCodes[PrivQuery->valueAt(r, 0)] |= catalogue::flagBit(PrivQuery->valueAt(r, 1));
        }
        m_privilegeCodesOf = PrivQuery->generation();
    }
    const unsigned held = m_privilegeCodes.value(DetailQuery->field(0)->asString());
    for (int i = 0; i < 5; ++i) {
        if (held & (1u << i))
            DetailQuery->field(i + 1)->setAsString(QString(catalogue::privileges[i].code));
    }
}

void browsing::locateName(DataSet *dataSet, int fieldIndex, const QString &value, bool reopen)
{
    DisabledControls disabled(dataSet);
    if (reopen) {
        dataSet->close();
        dataSet->open();
    }
    dataSet->first();
    while (!dataSet->eof()) {
        if (names::compare(dataSet->field(fieldIndex)->asString(), value) < 0)
            dataSet->next();
        else
            break;
    }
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
    MasterQueryAfterScroll();
    platform::abortSilently();
}
