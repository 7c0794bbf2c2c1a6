/*
 * Keeps unsaved settings moving to disk through a chain of delayed tries on the main thread. The
 * store's listener starts a chain, and each failed try queues the next. m_turn ties a waiting try
 * to its chain, so a newer turn makes it idle.
 */
#include "agent/store/SaveRetry.h"

#include "agent/store/XMLHelp.h"
#include "platform/LogCategories.h"
#include "platform/MainThread.h"

#include <QPointer>
#include <QtDebug>

#include <algorithm>

namespace quill {

SaveRetry::SaveRetry(XMLHelp &store, QObject *parent) : QObject(parent), m_store(store)
{
    m_store.SetUnsavedListener([this](bool unsaved) { OnUnsaved(unsaved); });
    // The store may have failed before the listener was set, so its present state is asked for
    // once.
    if (m_store.HasUnsavedSettings())
        OnUnsaved(true);
}

SaveRetry::~SaveRetry()
{
    m_store.SetUnsavedListener(nullptr);
}

bool SaveRetry::SaveNow()
{
    if (!m_store.HasUnsavedSettings())
        return true;
    qCInfo(lcAgent) << "settings not yet saved are tried once more";
    return m_store.WriteUnsavedSettings();
}

void SaveRetry::OnUnsaved(bool unsaved)
{
    // Counted on success too, so a try still waiting ends without writing.
    ++m_turn;
    m_pauseMs = kFirstPauseMs;
    if (!unsaved)
        return;
    emit SavingFails();
    TryLater();
}

void SaveRetry::TryLater()
{
    const uint64_t turn = ++m_turn;
    // The manual queue of the tests does not watch contexts: the pointer does.
    QPointer<SaveRetry> self(this);
    platform::runOnMainThread(
        m_pauseMs,
        [self, turn] {
            if (!self || self->m_turn != turn)
                return;
            if (self->m_store.WriteUnsavedSettings())
                return;
            // The pauses run 1, 2, 4, 8, 16 and 32 s, then 60 s, as 64 is cut to the bound.
            self->m_pauseMs = std::min(self->m_pauseMs * 2, kLongestPauseMs);
            qCInfo(lcAgent, "settings still not saved: they are tried again in %d s", self->m_pauseMs / 1000);
            self->TryLater();
        },
        this);
}

} // namespace quill
