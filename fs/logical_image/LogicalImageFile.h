// The files of an AFF4-L logical image as its reader lists them, and the
// walk over one file's data inside the image's ZIP container: for each
// fragment a data member and an index member of the container, the index an
// array of 12-byte entries (chunk offset inside the data member, 64-bit;
// stored length, 32-bit), each chunk 32,768 bytes when expanded and stored
// as is when its stored length is exactly that, else as an LZ4 block.
//
// Everything read from the container is outside input: member headers
// must carry the ZIP signature, an index must lie inside the container,
// stored lengths above a chunk and chunks that do not expand give 32,768
// zeros in their place and mark the file as not whole; nothing past the
// file's size is ever handed on.
#pragma once

#include "fs/common/ContentFeed.h"

#include <QString>
#include <QtGlobal>

// One stretch of a file: the container offsets of the ZIP local headers of
// its data member and of that member's index, and the index's length.
struct CloudFileFragment
{
    CloudFileFragment *next = nullptr;
    quint32 segment = 0; // the number the container gives the stretch
    qint64 dataHeaderOffset = 0;
    qint64 indexHeaderOffset = 0;
    quint32 indexLength = 0;
};

// A file of the opened logical image (GlobalApp::CloudFileList): its path
// inside the image (backslash-separated, until the tree is built from it), its
// bytes, and whether the container holds it in numbered stretches.
struct CloudFileItem
{
    CloudFileItem *next = nullptr;
    quint32 parentId = 0;
    quint32 id = 0;
    CloudFileFragment *fragments = nullptr;
    QString name;
    quint64 size = 0;
    quint8 fragmented = 0;
};

// Frees a list of items with their fragments.
void FreeCloudFileList(CloudFileItem *head);

// Bytes of an expanded chunk.
constexpr quint32 kCloudChunkBytes = 32768;

// The first item of `list` with `id` and `parentId`, null when none.
const CloudFileItem *FindCloudFileItem(const CloudFileItem *list, quint32 id, quint32 parentId);

// The data start of the ZIP member whose local header is at `headerOffset`
// (inside a container of `containerSize` bytes); false when it cannot be
// read, is no local header or its data would start past the end.
bool CloudMemberDataStart(const QString &containerPath, qint64 headerOffset, quint64 containerSize, quint64 *start);

// The bytes `fragment` holds: its chunks but the last at 32,768 bytes, the
// last as it expands (a chunk FeedCloudFile cannot expand counts whole, as
// the zeros it hands on in its place); 0 without an index or when its
// members cannot be read.
quint64 CloudFragmentBytes(const QString &containerPath, const CloudFileFragment &fragment, quint64 containerSize);

// Feeds the file `item` names from the container at `containerPath`, at
// most `size` bytes; `result.broken` says why it is not whole.
ContentFeedResult FeedCloudFile(const QString &containerPath, const CloudFileItem &item, quint64 size,
                                const ContentSink &sink);
