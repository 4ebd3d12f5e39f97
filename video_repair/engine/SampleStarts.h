// What the stream routes share to find where a video sample or an audio
// frame begins inside a damaged movie whose tables are lost:
//
// - sample-start records: the 3 bytes after the 4-byte length field of a
//   length-prefixed NAL unit (two HEVC header bytes and the first payload
//   byte, or the H.264 header byte and two more), and the first 3 bytes of
//   a raw AAC frame. Record files ("/videotext.txt", "/audio.txt") are
//   plain concatenations of records, bytes despite the name;
// - the built-in records added after the ones learned from a reference;
// - the unit-start tests over a movie read through a WindowReader;
// - the unique-starts filter that reduces a record file to its distinct
//   records ("/VideoUNIQUEfile.txt", "/AudioUNIQUEfile.txt").
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <bitset>
#include <initializer_list>

class WindowReader;
namespace platform {
class TargetFolder;
}

// A set of NAL header bytes that may open a plausible unit.
class HeaderByteSet
{
public:
    HeaderByteSet(std::initializer_list<quint8> bytes);
    bool Contains(quint8 byte) const { return m_bytes.test(byte); }

private:
    std::bitset<256> m_bytes;
};

// Header bytes mixing HEVC (02 TRAIL_R, 26/28 IDR, 2A CRA, 40 VPS, 42 SPS,
// 44 PPS, 46 delimiter, 4E prefix SEI) and H.264 (01/21/41/61 slices,
// 25/65 IDR slices, 06 SEI, 27/67 SPS, 28/68 PPS):
extern const HeaderByteSet kHeaderSetA;      // reference walk, normal extraction
extern const HeaderByteSet kHeaderSetIntact; // the check of a movie's own chunk table (no 2A)
extern const HeaderByteSet kHeaderSetB;      // delimiter-mode extraction

// The byte at p is 0 (the top byte of a 4-byte big-endian NAL length) and
// the header byte at p+4 is in `set`, or the bytes at p+4 and p+5 are 00 01.
bool IsLengthPrefixedStart(WindowReader &file, quint64 p, const HeaderByteSet &set);
// The same over the 6 bytes at p.
bool IsLengthPrefixedStart(const quint8 *bytes, const HeaderByteSet &set);
// The five bytes at p are 00 00 00 02 09: a length of 2 followed by an
// access unit delimiter header.
bool IsDelimiterStart(WindowReader &file, quint64 p);
bool IsDelimiterStart(const quint8 *bytes);

// Records added after the learned ones, 3 bytes each: 105 HEVC slice and
// parameter-set starts, and 134 raw AAC frame starts (channel pair
// elements 21 .., single channel elements 01 ..).
extern const QByteArray kBuiltInVideoStarts;
extern const QByteArray kBuiltInAudioStarts;

// The unique-starts filter: the distinct 3-byte records of the record file
// at `recordsPath`, in first-seen order and at most 10000, written to
// `tableName` in `folder` (created or emptied); 1 or 2 trailing bytes are
// ignored. Prints "Error opening file.\n" on standard output when either
// file cannot be opened (then false, with `why`) and "Maximum unique
// sequences reached.\n" when the table is full.
bool BuildUniqueStartTable(const QString &recordsPath, const platform::TargetFolder &folder, const QString &tableName,
                           QString *why);
