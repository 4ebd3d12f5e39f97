// The hashes of a case image: one digest per chosen algorithm over the same
// bytes, through the hashing engine, whose lanes hash the algorithms at
// once while the image is read (a block costs the time of the slowest
// algorithm, not their sum).
#pragma once

#include "core/FileHashing.h"

#include <QList>
#include <QtGlobal>

#include <vector>

class CaseHasher
{
public:
    explicit CaseHasher(const QList<quint8> &codes);
    ~CaseHasher();
    CaseHasher(const CaseHasher &) = delete;
    CaseHasher &operator=(const CaseHasher &) = delete;

    void Add(const char *data, qint64 bytes);
    // The digests in the order of the codes; the hasher starts again empty.
    std::vector<FileDigest> Finish();

private:
    FileHasher m_hasher;
};
