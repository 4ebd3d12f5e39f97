/*
 * Reads a file in whole sectors into a fixed buffer and turns what stands there into sizes, dates
 * and texts for the finders. A finder constructs a SectorWindow, calls Load for a position, then
 * reads at Offset() plus a distance; accessor offsets count from the window's first byte, not from
 * the file's. Each successful Load of another sector replaces the buffer's contents, so values
 * needed later must be taken out first. The free functions keep no state of their own, but the
 * stop test reads a flag in gApp.
 */
#include "signatures/finders/FinderSupport.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "core/TimeConverters.h"
#include "model/FoundEntry.h"
#include "platform/FileTime.h"
#include "signatures/engine/RawFileSys.h"

#include <cstring>
#include <limits>

// Keeps a reference to `raw`, which must outlive the window. The buffer gets its full size here
// and is never resized, so a pointer from Data() stays valid while the bytes behind it change.
SectorWindow::SectorWindow(const RawFileSys &raw, quint8 drive, qint64 startSector, quint32 sectors)
    : raw_(raw), drive_(drive), startSector_(startSector), sectors_(sectors ? sectors : 1),
      sectorBytes_(raw.SectorBytes())
{
    bytes_.assign(std::size_t(sectors_) * sectorBytes_, 0);
}

bool SectorWindow::Load(quint64 position)
{
    // With 512-byte sectors, position 1300 gives index 2, offset 276 and base 1024.
    const quint64 index = position / sectorBytes_;
    offset_ = std::size_t(position % sectorBytes_);
    base_ = position - offset_;
    // The sign test comes first: with a negative start sector the subtraction itself would
    // overflow.
    if (startSector_ < 0 || index > quint64(std::numeric_limits<qint64>::max() - startSector_)) {
        std::fill(bytes_.begin(), bytes_.end(), 0);
        loaded_ = -1;
        return false;
    }
    const qint64 sector = startSector_ + qint64(index);
    // Offset and base are already updated here, so moving within the same first sector costs no
    // read.
    if (sector == loaded_)
        return true;
    std::fill(bytes_.begin(), bytes_.end(), 0);
    if (!raw_.ReadSectors(drive_, sector, bytes_.data(), sectors_)) {
        // Near the source's end, or before a bad sector, the sectors that
        // can be read are kept and the rest stay zeros; the window fails
        // only when the position's own sector cannot be read.
        std::fill(bytes_.begin(), bytes_.end(), 0);
        quint32 got = 0;
        while (got < sectors_
               && raw_.ReadSectors(drive_, sector + got, bytes_.data() + std::size_t(got) * sectorBytes_, 1))
            ++got;
        // Clears the sector whose read failed too, since a failed read may have left bytes in it.
        std::fill(bytes_.begin() + std::ptrdiff_t(got) * sectorBytes_, bytes_.end(), 0);
        if (got == 0) {
            loaded_ = -1;
            return false;
        }
    }
    // A partly read window counts as loaded as well, so its missing sectors are not tried again
    // until another sector has been loaded.
    loaded_ = sector;
    return true;
}

quint16 SectorWindow::Be16(std::size_t at) const { return Holds(at, 2) ? ReadBigEndian16(&bytes_[at]) : 0; }
quint32 SectorWindow::Be32(std::size_t at) const { return Holds(at, 4) ? ReadBigEndian32(&bytes_[at]) : 0; }
quint64 SectorWindow::Be64(std::size_t at) const { return Holds(at, 8) ? ReadBigEndian64(&bytes_[at]) : 0; }
quint16 SectorWindow::Le16(std::size_t at) const { return Holds(at, 2) ? ReadLittleEndian16(&bytes_[at]) : 0; }
quint32 SectorWindow::Le32(std::size_t at) const { return Holds(at, 4) ? ReadLittleEndian32(&bytes_[at]) : 0; }

bool SectorWindow::Is(std::size_t at, const char *text) const
{
    // The length ends at the first zero byte, so a text with a zero inside is compared only up to
    // it.
    const std::size_t n = std::strlen(text);
    return Holds(at, n) && std::memcmp(&bytes_[at], text, n) == 0;
}

bool SectorWindow::IsAny(std::size_t at, std::initializer_list<const char *> texts) const
{
    for (const char *t : texts) {
        if (Is(at, t))
            return true;
    }
    return false;
}

void SetPlainFileSize(FoundEntry *entry, quint64 size)
{
    entry->size = size;
    if (entry->extent) {
        entry->extent->values[0] = 0;
        entry->extent->values[1] = quint32(size);
    }
}

bool AdvancePosition(quint64 &position, quint64 step)
{
    // Compares against the room left, because the sum itself would wrap around and look small.
    if (position > std::numeric_limits<quint64>::max() - step)
        return false;
    position += step;
    return true;
}

quint64 IsoBoxSize(const SectorWindow &window, std::size_t at)
{
    // A result of 0 can mean a zero field or bytes outside the window; a walk must handle it
    // before stepping, or it stays in place.
    const quint32 size = window.Be32(at);
    return size == 1 ? window.Be64(at + 8) : size;
}

bool FinderStopRequested()
{
    return gApp.ScanStopRequested.load() != 0;
}

bool DateTextToFileTime(const QByteArray &text, quint64 *fileTime)
{
    QString digits;
    for (int i = 0; i < text.size() && i < 31 && text[i] != 0; ++i) {
        const char c = text[i];
        // "2021:07:04 15:30:00" becomes "20210704153000"; any other character is passed on to the
        // parser.
        if (c != ' ' && c != '-' && c != ':')
            digits += QLatin1Char(c);
    }
    SystemTime st{};
    ParseDigitDateTime(st, digits);
    return platform::SystemTimeToFileTime(st, fileTime);
}

void SetContentTimeFromText(FoundEntry &entry, const QByteArray &text, quint64 shift)
{
    quint64 time = 0;
    if (DateTextToFileTime(text, &time))
        SetContentTime(entry, time + shift);
}

void FinishDetailText(QString &detail, qint64 startSector)
{
    // Appends on every call, so call it once per text; an empty text stays empty rather than
    // becoming a bare sector number.
    if (!detail.isEmpty())
        detail += QLatin1Char('-') + QString::number(startSector);
}

QString FormatDuration(quint32 seconds)
{
    if (seconds == 0)
        return QString();
    // 3725 seconds give 1, 2 and 5, thus "01:02:05"; 360000 give "100:00:00".
    const quint32 hours = seconds / 3600;
    const quint32 minutes = seconds % 3600 / 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Latin1Text(const quint8 *data, std::size_t limit)
{
    std::size_t n = 0;
    // The limit is tested before the byte is read, so data without a zero is not read past
    // `limit`.
    while (n < limit && data[n] != 0)
        ++n;
    return QString::fromLatin1(reinterpret_cast<const char *>(data), int(n));
}

quint32 TiffTypeBytes(quint16 type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    // Types 5 and 10 are fractions made of two 32-bit numbers, hence 8 bytes.
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}
