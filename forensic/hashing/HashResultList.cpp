/*
 * Stores the hash records and two indexes over them: by file number for Record() and Find(), and
 * by folder display path for FolderFiles() and Folders(). Record() fills all three containers
 * together, and Free() empties them together.
 */
#include "forensic/hashing/HashResultList.h"

#include <QStringList>

#include <algorithm>

HashResultRecord &HashResultList::Record(quint32 fileNumber, const QString &path, const QString &displayPath,
                                         bool *created)
{
    // For a known number the stored record is returned as it is; `path` and `displayPath` are then
    // ignored.
    if (HashResultRecord *known = m_index.value(fileNumber)) {
        if (created)
            *created = false;
        return *known;
    }
    auto record = std::make_unique<HashResultRecord>();
    record->path = path;
    record->fileNumber = fileNumber;
    record->displayPath = displayPath;
    // The index can keep this raw pointer because the vector moves only the unique_ptr when it
    // grows, not the record.
    HashResultRecord *raw = record.get();
    m_records.push_back(std::move(record));
    m_index.insert(fileNumber, raw);
    // The folder key is the text before the last slash: "This PC/docs/a.txt" goes under "This
    // PC/docs". Without a slash the whole display path is the key.
    const int cut = displayPath.lastIndexOf(QLatin1Char('/'));
    m_folderIndex.insert(cut < 0 ? displayPath : displayPath.left(cut), fileNumber);
    if (created)
        *created = true;
    return *raw;
}

// Null when the number is unknown, as a missing pointer value defaults to null.
const HashResultRecord *HashResultList::Find(quint32 fileNumber) const { return m_index.value(fileNumber); }

void HashResultList::AddValue(HashResultRecord &record, quint8 code, const QByteArray &hex)
{
    record.values.append({code, hex});
}

// Matches the folder path exactly, so files in its subfolders are not included.
QList<quint32> HashResultList::FolderFiles(const QString &folderDisplayPath) const
{
    QList<quint32> numbers = m_folderIndex.values(folderDisplayPath);
    // Arrival order (QMultiHash gives the latest first).
    std::reverse(numbers.begin(), numbers.end());
    return numbers;
}

QStringList HashResultList::Folders() const
{
    QStringList folders = m_folderIndex.uniqueKeys();
    return folders;
}

// References and pointers handed out by Record(), Find() and At() dangle after this.
void HashResultList::Free()
{
    m_records.clear();
    m_index.clear();
    m_folderIndex.clear();
}
