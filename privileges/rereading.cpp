// Re-reading: both lists read again (at once, or on the background reader when the lists are
// idle, the result applied over the lists it was read for), and connecting, which loads the
// lists on the reader while the window stays usable.

#include "forms/PrivEdit.h"
#include "platform/AliasSession.h"
#include "platform/Application.h"
#include "platform/Journal.h"
#include "privileges/Browsing.h"
#include "rules/Catalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

using platform::DataSet;
using platform::DisabledControls;

// Both lists read again from the server, each keeping its current name (with empty flags when
// the server no longer lists it, until the user moves that list); the privilege rows and the
// flags follow the master's row.
void TKelvaronForm::RereadLists()
{
    if (!connectedToLists() || !MasterQuery->active())
        return;
    MasterQuery->keepCurrentName();
    DetailQuery->keepCurrentName();
    m_membershipsStale = true;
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

// ---- Re-reads off the window's thread --------------------------------------------------------

// Both lists and the privilege rows of the master's name, as the reader is to read them.
platform::BackgroundReader::Request TKelvaronForm::listReadRequest(ReadAsked *asked) const
{
    platform::AliasSession &session = platform::AliasSession::defaultSession();
    platform::BackgroundReader::Request request;
    request.connectionString = QString::fromUtf8(session.connectionString(Database->aliasName));
    request.connectTimeout = session.connectTimeout(Database->aliasName);
    request.user = Database->paramValue(QStringLiteral("USER NAME"));
    request.password = Database->paramValue(QStringLiteral("PASSWORD"));
    request.statements.push_back({catalogue::userListSql().join(QLatin1Char('\n')), {}});
    request.statements.push_back({catalogue::relationListSql().join(QLatin1Char('\n')), {}});
    request.statements.push_back({catalogue::membershipsSql(), {}});
    asked->changes = m_changes;
    if (MasterQuery->active() && MasterQuery->recNo() >= 0) {
        asked->name = MasterQuery->field(0)->asString();
        asked->kind = MasterQuery->kindAt(MasterQuery->recNo());
        asked->cover = m_cover;
        QStringList names;
        const QString text = platform::parseParameters(PrivQuery->sql().join(QLatin1Char('\n')), &names);
        QStringList values;
        for (const QString &name : std::as_const(names))
            values << privilegeParam(name, asked->cover);
        request.statements.push_back({text, values});
    }
    return request;
}

void TKelvaronForm::startReread()
{
    if (!connectedToLists() || !MasterQuery->active() || m_loading)
        return;
    ReadAsked asked;
    platform::BackgroundReader::Request request = listReadRequest(&asked);
    request.ticket = ++m_readTicket;
    m_readsAsked.insert(request.ticket, asked);
    m_reader->read(std::move(request));
}

bool TKelvaronForm::rereadRunning() const
{
    return m_reader->busy() || m_heldResult;
}

void TKelvaronForm::stopReads()
{
    m_reader->stop();
    m_readsAsked.clear();
    m_heldResult.reset();
}

// A result is applied only over the lists it was read for: one read before a command or a view
// switch is dropped and the lists are read again. While a command, menu or dialog is open it
// waits, and is checked again once they have ended.
void TKelvaronForm::applyReread(const platform::BackgroundReader::Result &result)
{
    if (!m_readsAsked.contains(result.ticket))
        return;
    if (platform::handlerRunning() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        m_heldResult = std::make_unique<platform::BackgroundReader::Result>(result);
        QTimer::singleShot(20, this, [this] {
            if (!m_heldResult)
                return;
            const platform::BackgroundReader::Result held = std::move(*m_heldResult);
            m_heldResult.reset();
            applyReread(held);
        });
        return;
    }
    const ReadAsked asked = m_readsAsked.take(result.ticket);
    // Reads come back in the order they were asked for: one asked before this and still
    // waiting was replaced, and never comes.
    for (auto it = m_readsAsked.begin(); it != m_readsAsked.end();)
        it = it.key() < result.ticket ? m_readsAsked.erase(it) : std::next(it);
    if (asked.connecting) {
        finishLoading(result);
        return;
    }
    // A read that failed is tried again, silently, at the next idle re-read.
    if (!result.error.isEmpty() || !connectedToLists() || !MasterQuery->active())
        return;
    if (asked.changes != m_changes) {
        platform::dispatch([&] { startReread(); });
        return;
    }
    platform::dispatch([&] { applyLists(result, asked); });
}

// The lists as read, each keeping its current name and its place on the screen, rows coming
// and going around it; the privilege rows only when they belong to the master's current name.
// A list that did not change is left alone.
void TKelvaronForm::applyLists(const platform::BackgroundReader::Result &result, const ReadAsked &asked)
{
    const platform::ResultSet &users = result.sets.at(0);
    const platform::ResultSet &relations = result.sets.at(1);
    // Read after the last change: they stand, changed or not.
    const bool membershipsChanged = result.sets.at(2).rows != m_membershipRows;
    if (membershipsChanged || m_membershipsStale)
        takeMemberships(result.sets.at(2).rows);
    const bool masterSame = MasterQuery->sameRows(UserSet == MasterQuery ? users : relations);
    const bool detailSame = DetailQuery->sameRows(UserSet == DetailQuery ? users : relations);
    const browsing::SuppliedRows supplied{MasterQuery, DetailQuery, PrivQuery};
    const bool privilegesHere = result.sets.size() > 3 && MasterQuery->recNo() >= 0
                                && MasterQuery->field(0)->asString() == asked.name
                                && MasterQuery->kindAt(MasterQuery->recNo()) == asked.kind && asked.cover == m_cover;
    const bool privilegesChanged = privilegesHere && !PrivQuery->sameRows(result.sets[3]);
    if (masterSame && detailSame) {
        if (privilegesChanged) {
            PrivQuery->supply(result.sets[3]);
            m_suppliedCover = asked.cover;
            RereadFlags();
        } else if (membershipsChanged) {
            DetailGrid->gridModel()->refresh();
        }
        return;
    }
    if (privilegesHere) {
        PrivQuery->supply(result.sets[3]);
        m_suppliedCover = asked.cover;
    }
    const int masterOffset = MasterGrid->currentRowOffset();
    const int detailOffset = DetailGrid->currentRowOffset();
    {
        DisabledControls disabledMaster(MasterQuery);
        DisabledControls disabledDetail(DetailQuery);
        if (!masterSame) {
            MasterQuery->keepCurrentName();
            platform::Bookmark master = MasterQuery->getBookmark();
            EventsSuppressed suppress(this);
            MasterQuery->supply(UserSet == MasterQuery ? users : relations);
            MasterQuery->close();
            MasterQuery->open();
            MasterQuery->gotoBookmark(master);
            DataSet::freeBookmark(master);
        }
        if (!detailSame) {
            DetailQuery->keepCurrentName();
            platform::Bookmark detail = DetailQuery->getBookmark();
            DetailQuery->supply(UserSet == DetailQuery ? users : relations);
            openDetail();
            DetailQuery->gotoBookmark(detail);
            DataSet::freeBookmark(detail);
        } else {
            RereadFlags();
            if (MasterQuery == RelationSet)
                CheckProcedure();
        }
    }
    if (!masterSame)
        MasterGrid->placeCurrentRowAt(masterOffset);
    if (!detailSame)
        DetailGrid->placeCurrentRowAt(detailOffset);
}

// ---- Connecting ---------------------------------------------------------------------------------

void TKelvaronForm::startLoading()
{
    // A new connection shows what the server holds: nothing kept from before.
    MasterQuery->forgetKeptName();
    DetailQuery->forgetKeptName();
    m_detailHeld = {};
    m_membershipsStale = true;
    m_membershipRows.clear();
    m_membershipsRead = 0;
    setUpLists();
    m_loading = true;
    setCursor(Qt::BusyCursor);
    ReadAsked asked;
    platform::BackgroundReader::Request request = listReadRequest(&asked);
    asked.connecting = true;
    request.ticket = ++m_readTicket;
    m_readsAsked.insert(request.ticket, asked);
    m_reader->read(std::move(request));
}

// Esc while the lists load: as after Cancel at login. Another alias chosen meanwhile keeps
// the choice (clearAlias false) and goes on to log in to it.
void TKelvaronForm::cancelLoading(bool clearAlias)
{
    if (!m_loading)
        return;
    stopReads();
    m_loading = false;
    unsetCursor();
    DetailQuery->close();
    MasterQuery->close();
    Database->close();
    if (clearAlias)
        DBCombo->setCurrentIndex(-1);
}

// The lists as read for connecting, placed where the view puts them; when the reader could
// not read them, the window reads them itself.
void TKelvaronForm::finishLoading(const platform::BackgroundReader::Result &result)
{
    m_loading = false;
    unsetCursor();
    if (!Database->connected())
        return;
    platform::dispatch([&] {
        platform::Journal::instance().connected(Database->aliasName, login().name, serverText());
        const browsing::SuppliedRows supplied{MasterQuery, DetailQuery, PrivQuery};
        if (result.error.isEmpty()) {
            UserSet->supply(result.sets.at(0));
            RelationSet->supply(result.sets.at(1));
            takeMemberships(result.sets.at(2).rows);
        }
        DetailGrid->gridModel()->setColumnField(0, DetailQueryName->fieldName());
        {
            EventsSuppressed suppress(this);
            MasterQuery->open();
        }
        openDetail();
    });
}
