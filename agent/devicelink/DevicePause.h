#pragma once
// The pauses a device needs between reports sent in a row. Tests install a
// sleeper that records the pauses instead of taking them.

namespace quill::devicelink {

class Sleeper
{
public:
    virtual ~Sleeper() = default;
    virtual void sleepUs(unsigned long microseconds);
};

// The worker takes its pauses through this without its hold (WorkerWait in
// DataAction.h), whichever sleeper is installed.
Sleeper &sleeper();
void setSleeper(Sleeper *sleeper); // nullptr restores the one that sleeps

// The remote needs this long between two reports that change its screen or ring.
constexpr unsigned long kRemoteReportPauseUs = 1300;
// A pen display takes its last start-up picture command only this much later.
constexpr unsigned long kPictureCommandPauseUs = 2000;

} // namespace quill::devicelink
