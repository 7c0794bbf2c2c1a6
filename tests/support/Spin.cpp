#include "support/Spin.h"

#include "support/Bounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace quill::test {

namespace {

bool spinFixed(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

bool spinUntil(const std::function<bool()> &done, int ms)
{
    return spinFixed(done, scaledMs(ms));
}

void spinFor(int ms)
{
    spinFixed([] { return false; }, ms);
}

} // namespace quill::test
