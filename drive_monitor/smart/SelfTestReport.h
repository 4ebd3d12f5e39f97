// What smartctl tells of a disk's own self-tests: whether the disk has
// them and how long each takes ("-c"), how the running or last test stands
// ("-c" again, while polling), and the newest entry of the self-test log
// ("-l selftest"). The texts are smartctl's output: outside input, read
// line by line without trusting any count in it.
#pragma once

#include <QByteArray>
#include <QString>

namespace monitor {

// The capabilities part of "smartctl -c".
struct SelfTestCapabilities
{
    bool supported = false;          // "Self-test supported."
    bool hasShortTime = false;       // a short polling time was read
    int shortMinutes = 0;
    bool hasExtendedTime = false;    // an extended polling time was read
    int extendedMinutes = 0;
};
SelfTestCapabilities ReadSelfTestCapabilities(const QByteArray &text);

// The "Self-test execution status" of "smartctl -c". The number in its
// brackets is the disk's status byte: the high nibble is the state (15
// running, 0 completed, 1 aborted by the host, 7 the read element failed,
// anything else another failure), the low nibble the tenths still to go
// while running.
enum class SelfTestState {
    Unknown,     // no status line (or an unreadable one)
    Running,
    Passed,
    Aborted,
    ReadFailure,
    Failed,      // any other end: `sentence` says which
};
struct SelfTestStatus
{
    SelfTestState state = SelfTestState::Unknown;
    int code = -1;              // the status byte, 0 to 255
    int remainingPercent = -1;  // while running: "N% of test remaining."
    QString sentence;           // smartctl's sentence for the status, on one line
};
SelfTestStatus ReadSelfTestStatus(const QByteArray &text);

// The newest entry of "smartctl -l selftest" of a short or extended test.
enum class SelfTestLogResult { NotAvailable, Passed, Aborted, ReadFailure };
struct SelfTestLogEntry
{
    bool found = false;
    bool extended = false;
    SelfTestLogResult result = SelfTestLogResult::NotAvailable;
};
SelfTestLogEntry ReadNewestSelfTestLogEntry(const QByteArray &text);

// The "-t" answer says the disk has begun the test.
bool SelfTestBegun(const QByteArray &text);

} // namespace monitor
