/*
 * Turns smartctl's self-test texts into small result structs by matching its fixed English phrases
 * line by line. The readers are independent of each other and keep no state; each starts from a
 * struct whose defaults mean "not known" and fills in only what it could read. A missing or
 * damaged line therefore leaves the defaults standing instead of raising an error.
 */
#include "drive_monitor/smart/SelfTestReport.h"

#include <QList>

namespace monitor {

namespace {

// The number in "( 249)" or "(   2)" of a line; -1 when it has none.
int BracketNumber(const QByteArray &line)
{
    // Takes the first "(" and the next ")" after it. Empty brackets, words and negative numbers
    // all give -1, so a result of 0 or more was really read.
    const int open = line.indexOf('(');
    const int close = open < 0 ? -1 : line.indexOf(')', open);
    if (close < 0)
        return -1;
    bool ok = false;
    const int value = line.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    return ok && value >= 0 ? value : -1;
}

// Needs the untrimmed line, because the indent is what marks it as belonging to the line above.
bool IsContinuation(const QByteArray &line)
{
    return !line.isEmpty() && (line.at(0) == '\t' || line.at(0) == ' ');
}

} // namespace

SelfTestCapabilities ReadSelfTestCapabilities(const QByteArray &text)
{
    SelfTestCapabilities caps;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        // The support line is indented, hence the trim. It must match whole, so a line saying "No
        // Self-test supported." does not count.
        const QByteArray line = lines.at(i).trimmed();
        if (line == "Self-test supported.") {
            caps.supported = true;
            continue;
        }
        const bool isShort = line.startsWith("Short self-test routine");
        const bool isExtended = line.startsWith("Extended self-test routine");
        if (!isShort && !isExtended)
            continue;
        // The time is on the routine's own line or the next one.
        for (int j = i; j < lines.size() && j <= i + 1; ++j) {
            const QByteArray candidate = lines.at(j);
            if (!candidate.contains("recommended polling time:"))
                continue;
            // The search starts at the phrase, so brackets earlier on the line are not taken for
            // the time: "recommended polling time: (   2) minutes." gives 2. An unreadable time
            // leaves the has-flag false, which tells it from a real 0.
            const int minutes = BracketNumber(candidate.mid(candidate.indexOf("recommended polling time:")));
            if (minutes < 0)
                break;
            if (isShort) {
                caps.hasShortTime = true;
                caps.shortMinutes = minutes;
            } else {
                caps.hasExtendedTime = true;
                caps.extendedMinutes = minutes;
            }
            break;
        }
    }
    return caps;
}

SelfTestStatus ReadSelfTestStatus(const QByteArray &text)
{
    SelfTestStatus status;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (!line.startsWith("Self-test execution status:"))
            continue;
        const int code = BracketNumber(line);
        // The code must fit one byte; otherwise the state stays Unknown and the code -1.
        if (code < 0 || code > 255)
            return status;
        status.code = code;
        QByteArray sentence = line.mid(line.indexOf(')') + 1).trimmed();
        // smartctl wraps its sentence over indented lines. They are joined until the first line
        // without an indent, and simplified() then folds tabs and runs of blanks into single
        // blanks.
        for (int j = i + 1; j < lines.size() && IsContinuation(lines.at(j)); ++j)
            sentence += ' ' + lines.at(j).trimmed();
        status.sentence = QString::fromUtf8(sentence.simplified());
        switch (code >> 4) {
        case 15: {
            status.state = SelfTestState::Running;
            // Code 249 is 15 * 16 + 9, so the test is running with 9 * 10 = 90 percent left. This
            // is the fallback; a number written before "% of test remaining" replaces it, found by
            // stepping back over the digits.
            status.remainingPercent = (code & 0x0f) * 10;
            const int percent = status.sentence.indexOf(QLatin1String("% of test remaining"));
            if (percent > 0) {
                int from = percent;
                while (from > 0 && status.sentence.at(from - 1).isDigit())
                    --from;
                bool ok = false;
                const int value = status.sentence.mid(from, percent - from).toInt(&ok);
                if (ok)
                    status.remainingPercent = value;
            }
            break;
        }
        case 0: status.state = SelfTestState::Passed; break;
        case 1: status.state = SelfTestState::Aborted; break;
        case 7: status.state = SelfTestState::ReadFailure; break;
        default: status.state = SelfTestState::Failed; break;
        }
        return status;
    }
    return status;
}

SelfTestLogEntry ReadNewestSelfTestLogEntry(const QByteArray &text)
{
    SelfTestLogEntry entry;
    for (const QByteArray &line : text.split('\n')) {
        // Entry lines are "# 1  Short offline  Completed without error ...",
        // newest first; other kinds (conveyance, selective) are passed over.
        if (!line.startsWith('#'))
            continue;
        const bool extended = line.contains("Extended offline");
        if (!extended && !line.contains("Short offline"))
            continue;
        // Set before the result is known: an entry with other wording, such as a test in progress,
        // is found with the result NotAvailable. The first match ends the search, as the log lists
        // the newest first.
        entry.found = true;
        entry.extended = extended;
        if (line.contains("Aborted by host"))
            entry.result = SelfTestLogResult::Aborted;
        else if (line.contains("Completed without error"))
            entry.result = SelfTestLogResult::Passed;
        else if (line.contains("Completed: read failure"))
            entry.result = SelfTestLogResult::ReadFailure;
        return entry;
    }
    return entry;
}

bool SelfTestBegun(const QByteArray &text)
{
    return text.contains("Testing has begun.");
}

} // namespace monitor
