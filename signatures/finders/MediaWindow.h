// Helpers of the movie, sound and box-structured picture finders: byte
// texts, window offsets and walking positions, box sizes, TIFF value sizes,
// duration texts, whole-file sizes.
#pragma once

#include <QString>
#include <QtGlobal>

#include <initializer_list>

class SourceWindow;
struct FoundEntry;

// Seconds as HH:MM:SS (hours at least two digits); 0 gives an empty text.
QString FormatDuration(quint32 seconds);

// The bytes of `text` (without its terminating zero) stand at file offset
// `at` of the window.
bool TextIsAt(const SourceWindow &w, quint64 at, const char *text);

// One of `texts` stands at file offset `at` of the window.
bool AnyTextIsAt(const SourceWindow &w, quint64 at, std::initializer_list<const char *> texts);

// The Latin-1 text of the bytes at file offset `at`, up to the first NUL, at
// most `limit` of them; empty when they do not all lie in the window.
QString Latin1TextAt(const SourceWindow &w, quint64 at, quint64 limit);

// File offset `at` lies in the window's buffer (bytes past what could be
// read are zeros).
bool OffsetInWindow(const SourceWindow &w, quint64 at);

// Reads the window at file offset `at` as the box walks do: from the sector
// holding it, unless the window already holds a sector's worth from there.
// False when that sector cannot be read.
bool ReachOffset(SourceWindow &w, quint64 at);

// Adds `step` to `position`; false (position unchanged) when it would
// overflow.
bool AdvanceOffset(quint64 &position, quint64 step);

// The size of the box whose header is at file offset `at` of the window: its
// 32-bit size field, or the 64-bit size after the type when that field is 1
// (0 when the bytes are not in the window).
quint64 BoxSizeAt(const SourceWindow &w, quint64 at);

// `detail` finished with "-" and the start sector, or, when it is empty,
// the start sector alone.
QString DetailOrSector(QString detail, qint64 startSector);

// A file whose bytes are all its own: the size, and in the entry's extent
// block offset 0 and the size's low 32 bits.
void SetWholeFileSize(FoundEntry &entry, quint64 size);
