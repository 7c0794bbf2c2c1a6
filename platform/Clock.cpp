/*
 * Supplies the program's current clock, the system one until setClock() installs another, which
 * must outlive its use because only its address is kept.
 */
#include "platform/Clock.h"

#include <chrono>

namespace quill::platform {

int64_t SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallSeconds() const
{
    using namespace std::chrono;
    // The double keeps fractions: 1500 ms becomes 1.5.
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

static SystemClock s_systemClock;
static Clock *s_clock = &s_systemClock;

Clock &clock()
{
    return *s_clock;
}

void setClock(Clock *c)
{
    s_clock = c ? c : &s_systemClock;
}

} // namespace quill::platform
