/*
 * Forwards blocks to m_hasher, dropping counts below one, since the size_t cast would make
 * negatives huge.
 */
#include "forensic/engine/CaseHasher.h"

CaseHasher::CaseHasher(const QList<quint8> &codes) : m_hasher(codes) {}

CaseHasher::~CaseHasher() = default;

void CaseHasher::Add(const char *data, qint64 bytes)
{
    if (bytes > 0)
        m_hasher.Add(data, size_t(bytes));
}

std::vector<FileDigest> CaseHasher::Finish()
{
    return m_hasher.Finish();
}
