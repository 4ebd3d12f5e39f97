/*
 * Holds the records three ways: in file order for the cursor, as a bit map for a quick no, and
 * sorted with their indexes for the search that starts at a given record. Build derives the last
 * two from the first, so it must run after the records are filled.
 */
#include "video_repair/engine/StartTable.h"

#include <QFile>

#include <algorithm>

StartTable::StartTable() : m_members(size_t(1) << 18, 0) {}

StartTable::StartTable(const QByteArray &bytes) : StartTable()
{
    const int count = std::min(bytes.size() / kRecordBytes, kMaxRecords);
    m_records.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_records.push_back(Key(reinterpret_cast<const quint8 *>(bytes.constData()) + i * kRecordBytes));
    Build();
}

bool StartTable::Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *this = StartTable();
        return false;
    }
    *this = StartTable(file.read(qint64(kMaxRecords) * kRecordBytes));
    return true;
}

void StartTable::Build()
{
    m_sorted.clear();
    m_sorted.reserve(m_records.size());
    for (size_t i = 0; i < m_records.size(); ++i) {
        const quint32 key = m_records[i];
        // The upper 18 bits choose the word and the lower 6 the bit: key 65 sets bit 1 of word 1.
        m_members[key >> 6] |= quint64(1) << (key & 63);
        m_sorted.emplace_back(key, int(i));
    }
    std::sort(m_sorted.begin(), m_sorted.end());
}

int StartTable::FirstFrom(int from, quint32 key) const
{
    if (!Contains(key))
        return -1;
    // Equal keys are sorted by index, so with a key at records 4 and 9, a search from 5 gives 9.
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(key, std::max(from, 0)));
    return it != m_sorted.end() && it->first == key ? it->second : -1;
}

bool StartTable::Cursor::Find(const quint8 *bytes)
{
    const int at = m_index < m_table->Count() ? m_table->FirstFrom(m_index, Key(bytes)) : -1;
    m_index = at >= 0 ? at : m_table->Count();
    return at >= 0;
}
