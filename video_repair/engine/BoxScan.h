// The byte scans the stream routes run over a reference or a damaged movie:
// the top-level box walk, and the search for the next position whose four
// bytes are one of a few box types. The routes react to four-character
// types wherever they stand, one position after the other; positions
// between two such types do nothing, so these searches jump over them at
// memory speed. Bytes past the end of the file read as zeros.
#pragma once

#include "video_repair/engine/WindowReader.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <functional>
#include <initializer_list>
#include <vector>

// A few four-character codes, with a filter on their first byte.
class FourCcSet
{
public:
    FourCcSet(std::initializer_list<const char *> codes);
    bool Contains(const quint8 *bytes) const;

private:
    friend qint64 NextOfTypes(WindowReader &, quint64, quint64, const FourCcSet &, const std::atomic<bool> *);
    std::vector<quint32> m_codes;
    std::bitset<256> m_first;
};

// The first position p, from <= p < limit, whose four bytes are one of
// `types`; -1 when there is none or `stop` was raised (looked at every
// 64 KiB).
qint64 NextOfTypes(WindowReader &file, quint64 from, quint64 limit, const FourCcSet &types,
                   const std::atomic<bool> *stop = nullptr);

// The first position p, from <= p < limit, whose three bytes equal one of
// `patterns` (3 bytes each); -1 when there is none or `stop` was raised.
qint64 NextOfPatterns(WindowReader &file, quint64 from, quint64 limit, std::initializer_list<const char *> patterns,
                      const std::atomic<bool> *stop = nullptr);

// What the top-level walk does at a "moov" type: scans the movie box and
// answers the position where the walk goes on, or -1 to end it.
using MovieBoxScan = std::function<qint64(quint64 moovType)>;

// The top-level walk from `position` (the type field of the first box; the
// size lies in the 4 bytes before it): a type of `skipped` is passed by its
// 32-bit size, "mdat" by its size (the 64-bit size after the type when the
// size is 1), "moov" goes to `movie`; a size of 0, any other type, a box
// reaching past the end of the file or a raised `stop` (looked at after
// every box) ends the walk.
void WalkTopLevelBoxes(WindowReader &file, quint64 position, const FourCcSet &skipped, const MovieBoxScan &movie,
                       const std::atomic<bool> *stop);

// The 8 bytes at `p`, read without moving the reader's window there: the
// chunk walks and successor checks read a few bytes far from where a scan is.
inline std::array<quint8, 8> ReadFarBytes(WindowReader &file, quint64 p)
{
    std::array<quint8, 8> bytes{};
    file.ReadFar(p, bytes.data(), qint64(bytes.size()));
    return bytes;
}

// The number of `width`-byte table entries from `first` that lie inside a
// file of `size` bytes, at most `count`.
inline quint64 EntriesInFile(quint64 size, quint64 first, quint64 count, quint64 width)
{
    return first > size ? 0 : std::min(count, (size - first) / width);
}
