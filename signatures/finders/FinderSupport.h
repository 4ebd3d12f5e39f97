// What the size finders share: a window of whole sectors over the file being
// sized, and the texts and dates they derive from what they read.
//
// A finder looks at byte positions of its file, counted from byte 0 of the
// start sector. To look at position p it loads the window at p: the window's
// sectors from the one holding p on, read through the sector dispatcher into
// a zeroed buffer; p then lies at Offset() in the window. Every accessor
// checks its bytes against the window and answers 0 (or false) outside it,
// so values read from the file can steer a finder anywhere without it
// reading past its buffer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <initializer_list>
#include <vector>

class RawFileSys;
struct FoundEntry;

class SectorWindow
{
public:
    // `sectors` sectors of the engine's sector size (at least 1).
    SectorWindow(const RawFileSys &raw, quint8 drive, qint64 startSector, quint32 sectors);

    // Loads the window holding file position `position`. False when the
    // position's own sector cannot be read or lies beyond any sector number;
    // the window then holds zeros. Sectors after it that cannot be read (the
    // source's end) read as zeros. A window loaded already is not read again.
    bool Load(quint64 position);

    std::size_t Offset() const { return offset_; }
    quint64 Base() const { return base_; } // file position of the window's byte 0
    const quint8 *Data() const { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }
    quint32 SectorBytes() const { return sectorBytes_; }

    // True when the `count` bytes from window offset `at` lie inside it.
    bool Holds(std::size_t at, std::size_t count) const
    {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    quint16 Be16(std::size_t at) const;
    quint32 Be32(std::size_t at) const;
    quint64 Be64(std::size_t at) const;
    quint16 Le16(std::size_t at) const;
    quint32 Le32(std::size_t at) const;
    quint16 U16(std::size_t at, bool bigEndian) const { return bigEndian ? Be16(at) : Le16(at); }
    quint32 U32(std::size_t at, bool bigEndian) const { return bigEndian ? Be32(at) : Le32(at); }
    quint8 Byte(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
    // The bytes of `text` (without its terminating zero) stand at `at`.
    bool Is(std::size_t at, const char *text) const;
    bool IsAny(std::size_t at, std::initializer_list<const char *> texts) const;

private:
    const RawFileSys &raw_;
    quint8 drive_;
    qint64 startSector_;
    quint32 sectors_;
    quint32 sectorBytes_;
    std::vector<quint8> bytes_;
    qint64 loaded_ = -1; // sector the window holds; -1 none
    std::size_t offset_ = 0;
    quint64 base_ = 0;
};

// A file whose bytes are all its own: the size, and in the entry's extent
// block (when it has one) offset 0 and the size's low 32 bits.
void SetPlainFileSize(FoundEntry *entry, quint64 size);

// Adds `step` to `position`; false (position unchanged) when it would
// overflow.
bool AdvancePosition(quint64 &position, quint64 step);

// The size of the ISO base media box at window offset `at`: its 32-bit size
// field, or the 64-bit size after the type when that field is 1.
quint64 IsoBoxSize(const SectorWindow &window, std::size_t at);

// True when the scan's stop request is set; the finders' walks end on it.
bool FinderStopRequested();

// A date text from inside a file ("2021:07:04 15:30:00" and the like) as a
// file time: the digits of its first 31 characters, without ' ', '-' and
// ':', read as YYYYMMDDhhmmss. False when they make no date.
bool DateTextToFileTime(const QByteArray &text, quint64 *fileTime);
// Three hours in file-time units: most finders store a found file's own
// date this much later.
constexpr quint64 kFoundDateShift = 108000000000ull;
// Stores the date of `text` as the entry's content time, plus `shift`;
// nothing when the text makes no date.
void SetContentTimeFromText(FoundEntry &entry, const QByteArray &text, quint64 shift);

// Finishes a non-empty detail text with "-" and the start sector.
void FinishDetailText(QString &detail, qint64 startSector);

// Seconds as HH:MM:SS (hours at least two digits); 0 gives an empty text.
QString FormatDuration(quint32 seconds);

// Bytes of one value of a TIFF field type (1, 2, 6, 7: 1; 3, 8: 2; 4, 9,
// 11: 4; 5, 10, 12: 8); 0 for any other type.
quint32 TiffTypeBytes(quint16 type);

// The bytes from `data` up to the first zero, at most `limit` of them, as
// Latin-1.
QString Latin1Text(const quint8 *data, std::size_t limit);
