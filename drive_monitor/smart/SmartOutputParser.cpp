/*
 * Parses a captured "-a" report line by line into SmartData. LoadSmartData drives it:
 * ReadSmartSection picks the disk kind, then ParseSmartAttributes reads the identity texts, the
 * one table of that kind and the verdict. Both table readers collect identity lines in a working
 * record while they look for the table head, then copy that record into each row they store, so
 * every row carries the identity read so far. A failed run and a report without SMART data end in
 * the same clearing code, which leaves the error text and exit status for the caller.
 */
#include "drive_monitor/smart/SmartOutputParser.h"

#include "drive_monitor/smart/SmartText.h"

namespace monitor {

namespace {

const char kAtaDataMarker[] = "START OF READ SMART DATA SECTION";
const char kNvmeLogMarker[] = "SMART/Health Information (NVMe Log";
const char kHealthLine[] = "SMART overall-health self-assessment test result:";

// Field widths of the records in bytes, the terminating byte included.
enum : int {
    // Fit keeps one byte less than the width, so 128 leaves 127 bytes of UTF-8 text.
    kIdentityWidth = 128,
    kShortWidth = 32,
    kNameWidth = 256,
    kNvmeFieldWidth = 200,
};

// Removes every occurrence of each piece, in the order given.
QString Removed(QString text, std::initializer_list<const char *> pieces)
{
    for (const char *piece : pieces)
        text.remove(QLatin1String(piece));
    return text;
}

// "Key: text [in brackets]" -> "in brackets".
QString BracketText(const QString &line)
{
    return LastPart(line, QLatin1Char('[')).remove(QLatin1Char(']'));
}

// Splits on the whole key because the time has colons of its own: LineValue would return what
// follows the last one, "56 2024" for a text ending in "12:34:56 2024".
QString LocalTimeText(const QString &line)
{
    return LastPart(line, QLatin1String("Local Time is:"));
}

// One of the four column heads is enough. The first line that has one is taken as the head and is
// not stored as a row.
bool IsAtaHeader(const QString &line)
{
    return line.contains(QLatin1String("ID#")) || line.contains(QLatin1String("ATTRIBUTE_NAME"))
        || line.contains(QLatin1String("FLAG")) || line.contains(QLatin1String("VALUE"));
}

// Base 10 reads the zero-padded columns as decimal, so "006" is 6. A placeholder such as "---" or
// a missing word gives 0.
quint32 Number(const QString &word)
{
    bool ok = false;
    const quint32 value = word.toUInt(&ok, 10);
    return ok ? value : 0;
}

// Identity lines of the ATA report into the working record; every line
// passes through here, the table rows too (they match no key).
void ReadAtaIdentityLine(const QString &line, SmartAttributeRecord &work, int &pollingTimes)
{
    auto has = [&line](const char *key) { return line.contains(QLatin1String(key)); };
    // "SATA Version is:" contains "ATA Version is:", so testing with has() would send the SATA
    // line to AtaVersion. The chain stops at its first match, which makes the order of the tests
    // part of the rules.
    auto starts = [&line](const char *key) { return line.startsWith(QLatin1String(key)); };
    if (has("Model Family:"))
        work.ModelFamily = Fit(LineValue(line), kIdentityWidth);
    else if (has("Device Model:") || has("Model Number:"))
        work.DeviceModel = Fit(LineValue(line), kIdentityWidth);
    else if (has("Serial Number:"))
        work.SerialNumber = Fit(LineValue(line), kIdentityWidth);
    else if (has("LU WWN Device Id:"))
        work.LuWwnDeviceId = Fit(LineValue(line), kIdentityWidth);
    else if (has("Firmware Version:"))
        work.FirmwareVersion = Fit(LineValue(line), kIdentityWidth);
    else if (has("User Capacity:"))
        work.UserCapacity = Fit(BracketText(line), kShortWidth);
    else if (has("Sector Size:") || has("Sector Sizes:"))
        work.SectorSize = Fit(LineValue(line).section(QLatin1Char(','), 0, 0).remove(QLatin1String("logical")),
                              kShortWidth);
    else if (has("Rotation Rate:"))
        work.RotationRate = Fit(LineValue(line), kShortWidth);
    else if (starts("ATA Version is:"))
        work.AtaVersion = Fit(LineValue(line), kIdentityWidth);
    else if (starts("SATA Version is:"))
        work.SataVersion = Fit(LineValue(line).remove(QLatin1Char(')')), kIdentityWidth);
    else if (starts("Local Time is:"))
        work.LocalTime = Fit(LocalTimeText(line), kIdentityWidth);
    else if (has("SMART support is:"))
        work.SmartSupport = Fit(LineValue(line), kShortWidth);
    else if (has("Self-test supported.") || has("Offline data collection status:"))
        ; // capability and status heads: nothing kept, and no later test applies
    else if (has("was never started."))
        work.OfflineCollectionStatus = QStringLiteral("Never Started");
    else if (has("was completed without error."))
        work.OfflineCollectionStatus = QStringLiteral("Successfully Completed");
    else if (has("Self-test execution status:")) {
        // Any other status leaves the field as it was. The braces around this inner if keep the
        // following else tied to the outer chain.
        if (LineValue(line).contains(QLatin1String("completed")))
            work.SelfTestExecutionStatus = QStringLiteral("Successfully Completed");
    } else if (has("data collection:"))
        work.OfflineCollectionTime =
            Fit(Removed(LastPart(line, QLatin1String("data collection:")), {"(  ", ")", "."}), kIdentityWidth);
    else if (has("recommended polling time:")) {
        // smartctl pads the minutes to three places inside the parentheses.
        const QString value = LineValue(line);
        // The lines carry no test name of their own here, so their order tells them apart: short,
        // extended, conveyance. The longest "(" piece is removed first, because removing a bare
        // "(" first would leave the padding: "(   2) minutes." becomes "2 minutes".
        if (pollingTimes == 0)
            work.ShortTestPollingTime = Fit(Removed(value, {"(   ", "(  ", "( ", "(", ")", "."}), kIdentityWidth);
        else if (pollingTimes == 1)
            work.ExtendedTestPollingTime = Fit(Removed(value, {"(  ", "( ", "(", ")", "."}), kIdentityWidth);
        else if (pollingTimes == 2)
            work.ConveyanceTestPollingTime = Fit(Removed(value, {"(   ", ")", "."}), kIdentityWidth);
        // Stops at 3, so a fourth or later polling line changes nothing.
        if (pollingTimes < 3)
            ++pollingTimes;
    }
}

// Runs for the log rows as well as the lines above them. Whatever it has put into the working
// record by then is copied into the next row stored.
void ReadNvmeIdentityLine(const QString &line, NvmeHealthRecord &work)
{
    auto has = [&line](const char *key) { return line.contains(QLatin1String(key)); };
    if (has("Model Number:"))
        work.ModelNumber = Fit(LineValue(line), kIdentityWidth);
    else if (has("Serial Number:"))
        work.SerialNumber = Fit(LineValue(line), kIdentityWidth);
    else if (has("Firmware Version:"))
        work.FirmwareVersion = Fit(LineValue(line), kIdentityWidth);
    else if (has("Size/Capacity:"))
        work.Capacity = Fit(BracketText(line), kShortWidth);
    else if (has("Formatted LBA Size:"))
        work.FormattedLbaSize = Fit(LineValue(line) + QStringLiteral(" bytes"), kShortWidth);
    else if (line.startsWith(QLatin1String("Local Time is:")))
        work.LocalTime = Fit(LocalTimeText(line), kIdentityWidth);
    else if (has("Maximum Data Transfer Size:"))
        work.MaxDataTransferSize = Fit(LineValue(line), kShortWidth);
}

// Clears first, so a report that lacks a line does not keep the text of the previous load.
void ReadIdentityTexts(const SmartLines &lines, SmartData &data)
{
    data.SmartModelNumber.clear();
    data.SmartSerialNumber.clear();
    data.SmartFirmwareVersion.clear();
    data.SmartAtaVersion.clear();
    for (const QString &line : lines) {
        if (line.contains(QLatin1String(kAtaDataMarker)))
            break;
        if (line.contains(QLatin1String("Device Model:")) || line.contains(QLatin1String("Model Number:")))
            data.SmartModelNumber = LineValue(line);
        else if (line.contains(QLatin1String("Serial Number:")))
            data.SmartSerialNumber = LineValue(line);
        else if (line.contains(QLatin1String("Firmware Version:")))
            data.SmartFirmwareVersion = LineValue(line);
        else if (line.contains(QLatin1String("ATA Version is:"))) {
            data.SmartAtaVersion = LineValue(line);
            // A later "SATA Version is:" line would pass the same contains test and replace the
            // ATA text, so reading ends at the first hit.
            break;
        }
    }
}

void ReadNvmeLog(const SmartLines &lines, SmartData &data)
{
    data.NvmeHealthList.clear();
    NvmeHealthRecord work;
    bool inLog = false;
    for (const QString &line : lines) {
        ReadNvmeIdentityLine(line, work);
        if (inLog) {
            // SplitSmartLines has already dropped the carriage return, so a blank line of a CRLF
            // report is empty here and ends the log.
            if (line.isEmpty())
                break;
            const QStringList parts = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (!parts.isEmpty()) {
                // Starts from a copy of the working record, which is never given a field name or
                // value, so a line without a value cannot show that of the row before.
                NvmeHealthRecord row = work;
                row.FieldName = Fit(parts[0].trimmed(), kNvmeFieldWidth);
                if (parts.size() > 1)
                    row.FieldValue = Fit(parts[1].trimmed(), kNvmeFieldWidth);
                data.NvmeHealthList.push_back(std::move(row));
            }
        } else if (line.contains(QLatin1String(kNvmeLogMarker))) {
            inLog = true;
        } else if (!line.isEmpty() && line.contains(QLatin1String("PASSED"))) {
            // Looked for only above the log heading, since the inLog branch comes first. The same
            // holds for the ATA table.
            data.SmartAvailable = true;
        }
    }
}

void ReadAtaTable(const SmartLines &lines, SmartData &data)
{
    data.SmartAttributeList.clear();
    SmartAttributeRecord work;
    int pollingTimes = 0;
    bool inTable = false;
    for (const QString &line : lines) {
        ReadAtaIdentityLine(line, work, pollingTimes);
        if (inTable) {
            if (line.isEmpty())
                break;
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A line of blanks alone is skipped; it does not end the table as an empty line does.
            if (words.isEmpty())
                continue;
            // Counts from 1 like the columns, and gives an empty text past the end of a short row.
            auto word = [&words](int n) { return n <= words.size() ? words[n - 1] : QString(); };
            SmartAttributeRecord row = work;
            row.Id = Number(word(1));
            row.AttributeName = Fit(word(2), kNameWidth);
            row.Flag = Fit(word(3), kIdentityWidth);
            row.Value = Number(word(4));
            row.Worst = Number(word(5));
            row.Threshold = Number(word(6));
            row.Type = Fit(word(7), kIdentityWidth);
            row.Updated = Fit(word(8), kIdentityWidth);
            row.WhenFailed = Fit(word(9), kNameWidth);
            // Only the first word of the raw column is kept. A row ending in "- 36 (Min/Max
            // 20/50)" stores "36", which is what lets the temperature be read as a plain integer.
            row.RawValue = Fit(word(10), kIdentityWidth);
            data.SmartAttributeList.push_back(std::move(row));
        } else if (IsAtaHeader(line)) {
            inTable = true;
        } else if (!line.isEmpty() && line.contains(QLatin1String("PASSED"))) {
            data.SmartAvailable = true;
        }
    }
}

// Scans the whole report, past the table too, and the last line with a known result wins. A result
// that starts with neither word leaves the verdict unchanged.
SmartVerdict HealthVerdict(const SmartLines &lines)
{
    SmartVerdict verdict = SmartVerdict::Unknown;
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String(kHealthLine)))
            continue;
        const QString result = LastPart(line, QLatin1String(kHealthLine));
        if (result.startsWith(QLatin1String("PASSED")))
            verdict = SmartVerdict::Passed;
        else if (result.startsWith(QLatin1String("FAILED")))
            verdict = SmartVerdict::Failed;
    }
    return verdict;
}

} // namespace

void ReadSmartSection(const QByteArray &output, SmartData &data)
{
    for (const QString &line : SplitSmartLines(output)) {
        if (line.contains(QLatin1String(kAtaDataMarker)))
            data.SmartIsNvme = false;
        else if (line.contains(QLatin1String(kNvmeLogMarker)))
            data.SmartIsNvme = true;
    }
}

void ParseSmartAttributes(const QByteArray &output, SmartData &data)
{
    const SmartLines lines = SplitSmartLines(output);
    ReadIdentityTexts(lines, data);
    // The table readers only ever set this to true, so it has to be reset before them.
    data.SmartAvailable = false;
    if (data.SmartIsNvme)
        ReadNvmeLog(lines, data);
    else
        ReadAtaTable(lines, data);
    data.verdict = HealthVerdict(lines);
}

void LoadSmartData(const SmartctlResult &run, SmartData &data)
{
    // -1 stands for a run that gave no exit code. It has every bit set, so the bit tests below
    // first check for a value of 0 or more; otherwise it would read as a failing disk.
    data.exitStatus = run.ran ? run.exitCode : -1;
    data.errorText = run.errorText;
    if (data.errorText.isEmpty()) {
        // Must precede ParseSmartAttributes, which chooses its reader by SmartIsNvme.
        ReadSmartSection(run.text, data);
        ParseSmartAttributes(run.text, data);
        // Comes after parsing, which sets the verdict anew, so the exit bit overrides even a
        // "PASSED" line.
        if (data.exitStatus >= 0 && (data.exitStatus & SmartExitDiskFailing))
            data.verdict = SmartVerdict::Failed;
        // A known verdict counts as data even when the list is empty, so a disk that reports only
        // its health line is not called unsupported.
        const bool noData = (data.SmartIsNvme ? data.NvmeHealthList.empty() : data.SmartAttributeList.empty())
            && data.verdict == SmartVerdict::Unknown;
        // Bits 1 and 2: the device did not answer smartctl's identify or
        // SMART commands (a bridge without pass-through, a disk without
        // SMART).
        if (noData
            && (run.text.contains("SMART support is: Unavailable")
                || run.text.contains("does not support SMART")
                || (data.exitStatus >= 0 && (data.exitStatus & (SmartExitOpenFailed | SmartExitCommandFailed)))))
            data.errorText = QString::fromLatin1(kSmartNotSupportedText);
        if (data.errorText.isEmpty())
            return;
    }
    // Reached with an error text set, by either route. Both lists are emptied, so no rows of an
    // earlier load stay beside the error.
    data.SmartModelNumber.clear();
    data.SmartSerialNumber.clear();
    data.SmartFirmwareVersion.clear();
    data.SmartAtaVersion.clear();
    data.SmartAvailable = false;
    data.SmartAttributeList.clear();
    data.NvmeHealthList.clear();
    data.verdict = SmartVerdict::Unknown;
}

} // namespace monitor
