#include "forensic/engine/CaseHasher.h"

#include <future>

namespace {
// Below this a block is hashed on the calling thread: starting threads
// would cost more than it saves.
constexpr qint64 kParallelBytes = 256 * 1024;
} // namespace

CaseHasher::CaseHasher(const QList<quint8> &codes)
{
    for (const quint8 code : codes) {
        auto part = std::make_unique<FileHasher>(QList<quint8>{code});
        if (part->HasAlgorithms())
            m_parts.push_back(std::move(part));
    }
}

CaseHasher::~CaseHasher() = default;

void CaseHasher::Add(const char *data, qint64 bytes)
{
    if (bytes <= 0)
        return;
    if (m_parts.size() < 2 || bytes < kParallelBytes) {
        for (const auto &part : m_parts)
            part->Add(data, size_t(bytes));
        return;
    }
    std::vector<std::future<void>> others;
    for (size_t i = 1; i < m_parts.size(); ++i) {
        FileHasher *part = m_parts[i].get();
        others.push_back(std::async(std::launch::async, [part, data, bytes] { part->Add(data, size_t(bytes)); }));
    }
    m_parts.front()->Add(data, size_t(bytes));
    for (auto &other : others)
        other.get();
}

std::vector<FileDigest> CaseHasher::Finish()
{
    std::vector<FileDigest> digests;
    for (const auto &part : m_parts) {
        for (FileDigest &digest : part->Finish())
            digests.push_back(std::move(digest));
    }
    return digests;
}
