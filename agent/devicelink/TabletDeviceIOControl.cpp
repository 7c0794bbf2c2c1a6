/*
 * Carries one command to the driver process as an Apple Event and turns the answer into a status.
 * A command that asks for data, or that comes from a thread with no ReplyNotAwaited alive, blocks
 * until an answer or the last time-out. Otherwise, on the main thread, it is sent without waiting
 * and readReply runs later from the event loop, only to log a failure. Both paths judge the answer
 * through readReply.
 */
#include "agent/devicelink/TabletDeviceIOControl.h"

#include "agent/devicelink/DataAction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <cstring>

namespace quill::devicelink {

const char *const kDriverProcessName = "QuillmereDriver";

namespace {

// A count rather than a flag, so that nested ReplyNotAwaited objects work: waiting resumes when
// the outermost one is gone. It is kept per thread, so an object on one thread leaves the others
// waiting as before.
thread_local int t_repliesNotAwaited = 0;

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// What the driver's answer to command `name` came to; the reply data asked
// for is copied into `output`.
int32_t readReply(const QString &name, const platform::AppleEventReply &reply, void *output, uint32_t outputSize)
{
    if (!reply.delivered || reply.error != platform::noErr) {
        const int status = reply.error != platform::noErr ? reply.error : platform::errAETimeout;
        // No driver running is an ordinary state, so it is returned without a warning.
        if (status != platform::procNotFound)
            qWarning("Driver command '%s' failed: %d", qUtf8Printable(name), status);
        return status;
    }

    auto result = reply.params.constFind(platform::fourCharCode(kKeyResult));
    if (result == reply.params.constEnd()) {
        qWarning("Driver command '%s': the reply has no result (%d)", qUtf8Printable(name),
                 platform::errAEDescNotFound);
        return platform::errAEDescNotFound;
    }
    uint32_t value = 0;
    if (!platform::codeFromData(result.value(), &value) || value != kResultOK) {
        qWarning("Driver command '%s' refused: result %s (%d)", qUtf8Printable(name),
                 result.value().toHex(' ').constData(), kStatusCommandFailed);
        return kStatusCommandFailed;
    }
    if (!output || !outputSize)
        return platform::noErr;

    auto data = reply.params.constFind(platform::fourCharCode(kKeyData));
    if (data == reply.params.constEnd()) {
        qWarning("Driver command '%s': no reply data (%d)", qUtf8Printable(name), platform::errAEDescNotFound);
        return platform::errAEDescNotFound;
    }
    if (uint32_t(data.value().size()) < outputSize) {
        qWarning("Driver command '%s': %d reply bytes, %u expected (%d)", qUtf8Printable(name),
                 int(data.value().size()), outputSize, kStatusShortReply);
        return kStatusShortReply;
    }
    // The only write to `output`, after every check has passed, so a failed command leaves the
    // caller's record as it was. Of a longer reply just the first `outputSize` bytes are taken.
    std::memcpy(output, data.value().constData(), outputSize);
    return platform::noErr;
}

} // namespace

ReplyNotAwaited::ReplyNotAwaited()
{
    ++t_repliesNotAwaited;
}

ReplyNotAwaited::~ReplyNotAwaited()
{
    --t_repliesNotAwaited;
}

int32_t TabletDeviceIOControl(uint32_t code, const void *input, uint32_t inputSize, void *output,
                              uint32_t outputSize)
{
    const QString name = platform::fourCharCode(code);
    platform::AppleEvent event;
    event.eventClass = platform::fourCharCode(kCommandClass);
    event.eventId = platform::fourCharCode(kCommandId);
    event.params.insert(platform::fourCharCode(kKeyCommand), platform::codeData(code));
    // The bytes are copied into the event, so the caller's buffer may go once this function
    // returns, even when the send is still under way.
    if (input && inputSize)
        event.params.insert(platform::fourCharCode(kKeyData),
                            QByteArray(static_cast<const char *>(input), int(inputSize)));

    const bool wantsData = output && outputSize;
    // All three must hold: a caller that wants data has to wait for it, and the answer comes back
    // through the application object's event loop.
    if (!wantsData && t_repliesNotAwaited > 0 && onMainThread()) {
        platform::appleEventClient().sendAsync(QLatin1String(kDriverProcessName), event, kCommandTimeoutMs,
                                               QCoreApplication::instance(),
                                               [name](const platform::AppleEventReply &reply) {
                                                   readReply(name, reply, nullptr, 0);
                                               });
        return kStatusNotAwaited;
    }

    platform::AppleEventReply reply;
    for (int attempt = 1;; ++attempt) {
        {
            // The driver may take its time; the window must not wait with it.
            WorkerWait wait;
            reply = platform::appleEventClient().send(QLatin1String(kDriverProcessName), event, kCommandTimeoutMs);
        }
        // A driver busy with a flood may answer late: the command is asked
        // again, a bounded number of times. One it answered, or refused, or
        // that found no driver, is not.
        const bool timedOut = !reply.delivered && reply.error == platform::errAETimeout;
        // With 2 attempts of 4000 ms each, a silent driver holds the caller for about 8 seconds
        // before the time-out is returned.
        if (!timedOut || attempt == kCommandAttempts)
            break;
        qWarning("Driver command '%s' got no answer in %d ms; asked again (%d of %d)", qUtf8Printable(name),
                 kCommandTimeoutMs, attempt + 1, kCommandAttempts);
    }
    return readReply(name, reply, output, outputSize);
}

} // namespace quill::devicelink
