#pragma once
// Qt reports a style sheet it cannot parse, and a connection it cannot make,
// with one warning and goes on without them: a window then loses its look
// (every rule after the broken one) or a button its effect, and nothing else
// says so. The tests and the screenshot tool treat such a warning as a fault.

#include <QString>
#include <QtGlobal>

#include <functional>

namespace quill::qtfaults {

// True for a message that tells of a dropped style sheet or connection,
// except the few the forms cannot avoid (see the source).
bool isFaultMessage(const QString &message);

// Installs a message handler that passes every message on to the one before
// it and calls `onFault` (on the thread that logged) for each fault message.
// One handler per process; later calls replace `onFault`.
void watchForFaults(std::function<void(const QString &message)> onFault);

} // namespace quill::qtfaults
