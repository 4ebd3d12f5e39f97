// A table of 3-byte sample-start records ("/VideoUNIQUEfile.txt",
// "/AudioUNIQUEfile.txt"): the bytes a video unit or an audio frame of the
// reference begins with. The extractions test every position of a damaged
// file against it, so the records are kept in memory with a 2^24-bit
// membership map: "no record equals these 3 bytes" costs one lookup.
//
// Searches go through a Cursor, a record index that the searches of one
// road share: a search finds the first equal record from the cursor on,
// and a search that runs past the last record leaves the cursor at the end
// ("exhausted"); the road then resets it to 0 as it sees fit.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

class StartTable
{
public:
    static constexpr int kMaxRecords = 10000;
    static constexpr int kRecordBytes = 3;

    StartTable();
    // The records of `bytes` in order, at most kMaxRecords; 1 or 2 trailing
    // bytes are ignored.
    explicit StartTable(const QByteArray &bytes);
    // The same from a record file; false (and an empty table) when it cannot be read.
    bool Load(const QString &path);

    int Count() const { return int(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }
    // Record i as a 24-bit number, first byte highest.
    quint32 Record(int i) const { return m_records[size_t(i)]; }
    static quint32 Key(const quint8 *bytes)
    {
        return (quint32(bytes[0]) << 16) | (quint32(bytes[1]) << 8) | quint32(bytes[2]);
    }
    bool Contains(quint32 key) const { return (m_members[key >> 6] >> (key & 63)) & 1; }
    bool Contains(const quint8 *bytes) const { return Contains(Key(bytes)); }
    // The first record index >= `from` equal to `key`; -1 when there is none.
    int FirstFrom(int from, quint32 key) const;

    class Cursor
    {
    public:
        explicit Cursor(const StartTable &table) : m_table(&table) {}
        int Index() const { return m_index; }
        // Byte offset in the record file (a multiple of 3).
        qint64 Offset() const { return qint64(m_index) * kRecordBytes; }
        bool Exhausted() const { return m_index >= m_table->Count(); }
        void Reset() { m_index = 0; }
        void Step() { ++m_index; }
        // The record at the cursor; only when not exhausted.
        quint32 Current() const { return m_table->Record(m_index); }
        bool CurrentEquals(const quint8 *bytes) const { return !Exhausted() && Current() == Key(bytes); }
        // Moves to the first record from the cursor on that equals `bytes`
        // and answers true; otherwise leaves the cursor exhausted.
        bool Find(const quint8 *bytes);

    private:
        const StartTable *m_table;
        int m_index = 0;
    };

private:
    void Build();
    std::vector<quint32> m_records;
    std::vector<quint64> m_members;               // 2^24 bits
    std::vector<std::pair<quint32, int>> m_sorted; // (record, index), for FirstFrom
};
