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
    qint64 dataHeaderOffset = 0;
    qint64 indexHeaderOffset = 0;
    quint32 indexLength = 0;
};

// A file of the opened logical image (GlobalApp::CloudFileList).
struct CloudFileItem
{
    CloudFileItem *next = nullptr;
    quint32 parentId = 0;
    quint32 id = 0;
    CloudFileFragment *fragments = nullptr;
};

// Frees a list of items with their fragments.
void FreeCloudFileList(CloudFileItem *head);

// Bytes of an expanded chunk.
constexpr quint32 kCloudChunkBytes = 32768;

// The first item of `list` with `id` and `parentId`, null when none.
const CloudFileItem *FindCloudFileItem(const CloudFileItem *list, quint32 id, quint32 parentId);

// Feeds the file `item` names from the container at `containerPath`, at
// most `size` bytes; `result.broken` says why it is not whole.
ContentFeedResult FeedCloudFile(const QString &containerPath, const CloudFileItem &item, quint64 size,
                                const ContentSink &sink);
