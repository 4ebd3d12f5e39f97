// What the size finders write beside a file's size: its own date as the
// entry's content time, the describing text (dimensions, the start sector)
// that the readers use as the found file's name stem, and the places of the
// pictures embedded in it.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

struct FoundEntry;

// Three hours in 100-ns units: every date a finder takes from a file is
// stored this much later.
constexpr quint64 kContentTimeShift = 108000000000ull;

// The content time of a date text such as "2011:05:06 07:08:09": its
// characters up to the first NUL (at most 32, never past `length`), without
// blanks, '-' and ':', read as YYYYMMDDhhmmss; a text that is no valid date
// gives 0. The three hours are added either way.
quint64 ContentTimeOfDateText(const char *text, size_t length);

// Appends "-" (when the text is not empty), the width, "x" and the height,
// when both are 1 to 9,999.
void AppendDimensionText(QString &detail, quint64 width, quint64 height);

// Finishes a describing text: when it is not empty, "-" and the start sector.
void FinishDetailText(QString &detail, qint64 startSector);

// The two embedded pictures of a file as the finders collect them: [0] and
// [1] offset and length of the first, [2] and [3] of the second.
struct PictureExtents
{
    quint32 values[4] = {0, 0, 0, 0};

    // The end of the longer picture: [0] + [1] when [3] is below [1], else
    // [2] + [3] (32-bit sums, as the fields are).
    quint32 LongerPictureEnd() const
    {
        return values[3] < values[1] ? values[0] + values[1] : values[2] + values[3];
    }
    // Copies the four values into the entry's extent block, when it has one.
    void StoreIn(FoundEntry &entry) const;
};
