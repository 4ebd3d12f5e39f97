/*
 * Supplies the RAID build dialog with its default lists, its translated texts and the rows of its
 * member list. The texts are more than display: RaidBuildEngine parses block sizes, disk numbers
 * and the missing marker back out of them, so a changed wording here has to be matched there.
 */
#include "raid_vm/raid_engine/RaidBuildChoices.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("RAIDBuildDialog", text);
}

// Indexed by parity order, like kListTexts, so both must keep the same sequence. The macro only
// marks the strings for translation; Tr looks them up on each call.
const char *const kShortNames[kRaidParityOrders] = {
    QT_TRANSLATE_NOOP("RAIDBuildDialog", "Left Synchronous"),
    QT_TRANSLATE_NOOP("RAIDBuildDialog", "Left Asynchronous"),
    QT_TRANSLATE_NOOP("RAIDBuildDialog", "Right Synchronous"),
    QT_TRANSLATE_NOOP("RAIDBuildDialog", "Right Asynchronous"),
};
const char *const kListTexts[kRaidParityOrders] = {
    QT_TRANSLATE_NOOP("RAIDBuildDialog", "Left Synchronous (backward dynamic)"),
    QT_TRANSLATE_NOOP("RAIDBuildDialog", "Left Asynchronous (backward)"),
    QT_TRANSLATE_NOOP("RAIDBuildDialog", "Right Synchronous (forward dynamic)"),
    QT_TRANSLATE_NOOP("RAIDBuildDialog", "Right Asynchronous (forward)"),
};

} // namespace

int RaidMinimumMembers(int level)
{
    switch (level) {
    case 0:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    default:
        return 0;
    }
}

QString RaidMissingText()
{
    return Tr("Missing or Corrupt");
}

QString RaidParityOrderName(int order)
{
    return order >= 0 && order < kRaidParityOrders ? Tr(kShortNames[order]) : QString();
}

QString RaidParityOrderListText(int order)
{
    return order >= 0 && order < kRaidParityOrders ? Tr(kListTexts[order]) : QString();
}

QString RaidBlockSizeText(int kb)
{
    return QString::number(kb) + QLatin1Char(' ') + Tr("KB");
}

RaidBuildChoices RaidBuildChoices::Defaults()
{
    RaidBuildChoices c;
    // Doubling from 1 to 4096 gives 13 entries, the first of them checked.
    for (int kb = 1; kb <= 4096; kb *= 2)
        c.BlockSizes.push_back({RaidBlockSizeText(kb), kb == 1});
    // The list is still empty when the first entry is built, which is what checks "0" and no
    // other.
    for (const char *start : {"0", "63", "127", "255", "511", "1023", "1088", "2047"})
        c.StartSectors.push_back({QString::fromLatin1(start), c.StartSectors.empty()});
    for (int order = 0; order < kRaidParityOrders; ++order)
        c.ParityOrders.push_back({RaidParityOrderListText(order), order == 0});
    return c;
}

void RaidBuildChoices::SetManual(bool manual)
{
    UseStartList = manual;
    UseBlockList = manual;
    UseParityList = manual;
}

bool RaidBuildChoices::AddStartSector(const QString &text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // The conversion serves only as a test, so a number too large for an int is refused as well;
    // the entry keeps the trimmed text.
    trimmed.toInt(&ok, 10);
    if (!ok || int(StartSectors.size()) >= kMaxStartSectors)
        return false;
    StartSectors.push_back({trimmed, true});
    return true;
}

RaidMemberRow RaidBuildChoices::DiskRow(int diskNumber, qint64 totalSectors, qint64 startSector)
{
    // BuildParityMaps removes the same translated word to get the number back.
    return {Tr("Disk") + QLatin1Char(' ') + QString::number(diskNumber), QString::number(startSector),
            QString::number(totalSectors)};
}

RaidMemberRow RaidBuildChoices::MissingRow()
{
    return {RaidMissingText(), QStringLiteral("0"), QStringLiteral("0")};
}
