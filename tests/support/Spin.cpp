#include "support/Spin.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace quill::test {

bool spinUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

} // namespace quill::test
