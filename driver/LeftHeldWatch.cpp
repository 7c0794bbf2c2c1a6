/*
 * Releases keys and buttons that ended programs left held, once on construction and again at each
 * report that the agent is not running.
 */
#include "driver/LeftHeldWatch.h"

#include "driver/DriverNames.h"
#include "platform/EventSink.h"
#include "platform/ProgramPresence.h"

#include <QString>

namespace quill::driver {

LeftHeldWatch::LeftHeldWatch()
{
    platform::eventSink().letGoOfWhatOthersLeftHeld();
    m_agentObserver = platform::programPresence().addObserver(
        QString::fromLatin1(kAgentName), [](qint64, bool running) {
            if (!running)
                platform::eventSink().letGoOfWhatOthersLeftHeld();
        });
}

LeftHeldWatch::~LeftHeldWatch()
{
    // Ends the watch with its owner, so no later report triggers a release.
    platform::programPresence().removeObserver(m_agentObserver);
}

} // namespace quill::driver
