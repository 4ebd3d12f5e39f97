// What every preview extractor shares: the temporary file's name and its
// creation, the copy of a reader's walk into it up to a byte limit, the
// busy mark, and the embedded JPEG of a camera raw file.
//
// A preview copies bytes out of the scanned source; it never writes to it.
// Everything read there is outside input: offsets, lengths and pairs are
// checked against the file before any buffer is sized from them.
#pragma once

#include "fs/common/ContentFeed.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class FileSystemReader;
struct FoundEntryExtent;

// Walks a found file's bytes from its start into the sink (a reader's
// FeedFileToHash in the saver's mode, usually).
using PreviewFeed = std::function<ContentFeedResult(const ContentSink &sink)>;

// GlobalApp::PreviewExtractBusy for one extraction: set on construction,
// put back on every way out.
class PreviewBusyScope
{
public:
    PreviewBusyScope();
    ~PreviewBusyScope();
    PreviewBusyScope(const PreviewBusyScope &) = delete;
    PreviewBusyScope &operator=(const PreviewBusyScope &) = delete;

private:
    quint8 m_previous;
};

// GlobalApp::PreviewReadActive for one extraction: the readers' walks may
// let the GUI's event loop run while a preview reads.
class PreviewReadScope
{
public:
    PreviewReadScope();
    ~PreviewReadScope();
    PreviewReadScope(const PreviewReadScope &) = delete;
    PreviewReadScope &operator=(const PreviewReadScope &) = delete;

private:
    quint8 m_previous;
};

// The next value of the process-wide preview file counter (it starts at 0,
// grows by one per name and is never reset).
quint32 TakePreviewFileCounter();

// The temporary file's name for a found file shown as `displayName`: ","
// made "-", then the entry's id, the counter, "Scanned" and the extension
// (from the last '.', the whole name without one; through Latin-1, lower
// case, ".jpeg" as ".jpg", ".tiff" as ".tif").
QString PreviewTempFileName(const QString &displayName, quint32 id, quint32 counter);

// The path in the private temporary folder for a new preview of the entry
// (the counter taken); empty when that folder cannot be made.
QString NewPreviewTempPath(const QString &displayName, quint32 id);

// The temporary path of a new preview of the entry, or empty without
// taking the counter when the scanned device left (ScannedSourceChange):
// nothing is copied from the device that took its number.
QString PreviewPathWhileSourceStays(const QString &displayName, quint32 id);

// What every extraction holds while it runs: both marks, and the
// temporary path of the entry's new preview (empty when the private
// temporary folder cannot be made or the scanned device left).
struct PreviewExtraction
{
    PreviewExtraction(const QString &displayName, quint32 id) : path(PreviewPathWhileSourceStays(displayName, id)) {}
    PreviewBusyScope busy;
    PreviewReadScope reading;
    const QString path;
};

// Opens `path` for writing as a new file of ours: an old file of that name
// is removed first (a link is removed, never followed), then the file is
// created exclusively, without following links. -1 when that fails.
int CreatePreviewFile(const QString &path);

struct PreviewCopyResult
{
    bool created = false;    // the temporary file was made
    bool writeFailed = false; // a write to it failed
    quint64 written = 0;
    ContentFeedResult walk;
};

// Creates `path` and writes the walk's bytes into it, at most `limit` of
// them (the walk is stopped there). `betweenBlocks`, when set, runs after
// every block (the GUI's event loop). A file that cannot be created is
// still walked, so that the caller's reads are the same, but nothing is
// written.
PreviewCopyResult CopyFeedToPreviewFile(const PreviewFeed &feed, quint64 limit, const QString &path,
                                        const std::function<void()> &betweenBlocks = {});

// Where the embedded JPEG of a raw file is taken from: `bytes` from the
// file's byte `first` on, the picture (of `length` bytes at `offset`) and
// up to two sectors after it, cut to the file's `fileBytes`. Null (bytes
// 0) when the pair does not lie inside the file or a value is 0.
struct EmbeddedJpegSpan
{
    quint64 first = 0;
    quint64 bytes = 0;
};
EmbeddedJpegSpan EmbeddedJpegSpanOf(quint64 offset, quint64 length, quint32 sectorBytes, quint64 fileBytes);

// The picture a raw photo's extent block names for its preview: the first
// pair (offset, length) with both values set, else the second; false when
// neither is.
bool FirstUsablePair(const quint32 values[4], quint64 *offset, quint64 *length);

// The JPEG file of a raw photo's preview beside `path`: its name up to the
// last '.', then "jpg". The bytes of the span are read through the file's
// own walk (so that a fragmented photo's preview comes from its own
// clusters), their start put right for the maker's quirks (by the last
// four characters of `path`). Returns that path; empty when nothing was
// written (no span, the file cannot be created, the walk gives none of the
// preview's bytes); a null string when the buffer cannot be allocated.
QString WriteEmbeddedJpegPreview(const PreviewFeed &feed, quint64 offset, quint64 length, quint32 sectorBytes,
                                 quint64 fileBytes, const QString &path,
                                 const std::function<void()> &betweenBlocks = {});

// Fills `pairs` from the first sector of a raw photo (`bytes` long, read at
// the absolute `firstSector`): the reader's own type dispatch.
using EmbeddedPictureLocate =
    std::function<bool(const quint8 *sector, quint32 bytes, qint64 firstSector, FoundEntryExtent &pairs)>;

// The camera raw shortcut's common steps: the photo's first sector read at
// the absolute `firstSector` through `reader` (a sector that cannot be read
// stays zeroed, which no size finder takes), its pairs located, and the
// first usable one written by WriteEmbeddedJpegPreview through `feed`.
// Empty when there is none or it could not be written; null when memory
// ran out.
QString WriteRawPreviewFromFirstSector(FileSystemReader &reader, qint64 firstSector,
                                       const EmbeddedPictureLocate &locate, const PreviewFeed &feed,
                                       quint64 fileBytes, const QString &path,
                                       const std::function<void()> &betweenBlocks = {});

// Where an embedded picture of `length` bytes at byte `offset` of its file
// is read: the sectors from the one holding its first byte (`skip` bytes
// into it), the picture's whole sectors and two more (`readBytes`).
// `allowed` is false when that exceeds 1 GiB or the sector size is 0.
struct EmbeddedPictureRead
{
    quint64 firstSector = 0; // counted from the file's first sector
    quint32 skip = 0;
    quint64 readBytes = 0;
    bool allowed = false;
};
constexpr quint64 kEmbeddedPictureReadLimit = 1073741824;
EmbeddedPictureRead EmbeddedPictureReadOf(quint64 offset, quint64 length, quint32 sectorBytes);

// The embedded picture a scan recorded, written from the file's own walk
// (so that a fragmented file's picture comes from its own clusters) into
// a new temporary JPEG named by the entry's id: the read's bytes from
// `skip` on (the picture and the rest of its last sectors), never past the
// file's `fileBytes`, so that no buffer is larger than the file. With `quirksOf` set, the start is put right for the raw
// makers' quirks found in it (".ERF", ".MRW"). The walk ends early when the
// scan is asked to stop. Returns the path (also when nothing could be
// read: the file is then short or empty); a null string when the read is
// refused or its buffer cannot be allocated.
QString WriteEmbeddedPicture(const PreviewFeed &feed, quint64 offset, quint64 length, quint32 sectorBytes,
                             quint64 fileBytes, quint32 id, const QString &quirksOf = QString(),
                             const std::function<void()> &betweenBlocks = {});
