// What the hash result page found: one record per hashed file in the order
// its first value arrived, with every value of every chosen algorithm (the
// page's list shows only the first two). The saving of hash lists and logs
// reads it after hashing has ended; only the page writes it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>

#include <memory>
#include <vector>

struct HashResultValue
{
    quint8 code = 0;  // HashAlgorithmCode
    QByteArray hex;   // upper-case hexadecimal
};

struct HashResultRecord
{
    QString path;         // the path the file was hashed under
    quint32 fileNumber = 0;
    QString displayPath;  // "This PC/" + path
    bool unreadable = false;
    QString unreadableReason;
    QList<HashResultValue> values;  // in the order of the algorithm choice
};

class HashResultList
{
public:
    // The record of `fileNumber`, made (at the end) with its display path
    // when it is new; `created` tells which.
    HashResultRecord &Record(quint32 fileNumber, const QString &path, const QString &displayPath, bool *created);
    const HashResultRecord *Find(quint32 fileNumber) const;
    void AddValue(HashResultRecord &record, quint8 code, const QByteArray &hex);

    int Size() const { return int(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }
    const HashResultRecord &At(int i) const { return *m_records.at(size_t(i)); }
    // The file numbers of the files of a folder's display path.
    QList<quint32> FolderFiles(const QString &folderDisplayPath) const;
    QStringList Folders() const;
    void Free();

private:
    std::vector<std::unique_ptr<HashResultRecord>> m_records;
    QHash<quint32, HashResultRecord *> m_index;
    QMultiHash<QString, quint32> m_folderIndex;
};
