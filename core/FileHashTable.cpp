/*
 * Keeps the hash values of found files in a linked list that owns its records, with a multi-hash
 * from file id to the same records for lookup. StoreValue finds or creates a record and hangs the
 * new value on it, and StoredCodes reads back through the same match. The public methods here take
 * Lock, while the ones ending in Locked expect the caller to hold it.
 */
#include "core/FileHashTable.h"

#include <QMutexLocker>

#include <cstring>
#include <new>

FileHashList FileHashTable;

void FileHashList::Append(FileHashRecord *record)
{
    QMutexLocker lock(&Lock);
    AppendLocked(record);
}

void FileHashList::AppendLocked(FileHashRecord *record)
{
    if (!record)
        return;
    record->next = nullptr;
    if (tail)
        tail->next = record;
    else
        head = record;
    tail = record;
    index.insert(record->id, record);
}

FileHashRecord *FileHashList::MatchLocked(qint32 parentId, qint32 id, quint8 attributes, quint8 fsKind) const
{
    // The index gives the newest record first; the rule takes the oldest match.
    FileHashRecord *match = nullptr;
    // No early exit: with matching records A then B stored under one id, the loop meets B first
    // and ends on A.
    for (auto it = index.constFind(id); it != index.constEnd() && it.key() == id; ++it) {
        FileHashRecord *r = it.value();
        if (r->parentId == parentId && r->attributes == attributes && r->fsKind == fsKind)
            match = r;
    }
    return match;
}

QList<quint8> FileHashList::StoredCodes(qint32 parentId, qint32 id, quint8 attributes, quint8 fsKind)
{
    QMutexLocker lock(&Lock);
    QList<quint8> codes;
    if (const FileHashRecord *r = MatchLocked(parentId, id, attributes, fsKind))
        for (const FileHashValue *v = r->firstValue; v; v = v->next)
            codes.append(v->algorithm);
    return codes;
}

void FileHashList::StoreValue(qint32 parentId, qint32 id, quint8 attributes, quint8 fsKind, quint8 algorithm,
                              const QByteArray &hexText)
{
    if (hexText.isEmpty())
        return;
    auto *value = new (std::nothrow) FileHashValue;
    char *text = new (std::nothrow) char[size_t(hexText.size()) + 1];
    if (!value || !text) {
        delete value;
        delete[] text;
        return;
    }
    // The extra byte copies the terminating zero that QByteArray keeps after its data.
    std::memcpy(text, hexText.constData(), size_t(hexText.size()) + 1);
    value->algorithm = algorithm;
    value->digestText = text;

    // Held from the lookup to the append, so two threads cannot both miss and create the same
    // record. The mutex is not recursive, hence AppendLocked below; Append would deadlock.
    QMutexLocker lock(&Lock);
    FileHashRecord *match = MatchLocked(parentId, id, attributes, fsKind);
    if (match) {
        // Walking the links rather than the nodes lets an empty value list take the same path.
        FileHashValue **end = &match->firstValue;
        while (*end)
            end = &(*end)->next;
        *end = value;
        return;
    }
    auto *record = new (std::nothrow) FileHashRecord;
    if (!record) {
        delete[] text;
        delete value;
        return;
    }
    record->parentId = parentId;
    record->id = id;
    record->attributes = attributes;
    record->fsKind = fsKind;
    record->firstValue = value;
    AppendLocked(record);
}

void FileHashList::Free()
{
    QMutexLocker lock(&Lock);
    FileHashRecord *record = head;
    while (record) {
        FileHashRecord *nextRecord = record->next;
        FileHashValue *value = record->firstValue;
        while (value) {
            FileHashValue *nextValue = value->next;
            delete[] value->digestText;
            delete value;
            value = nextValue;
        }
        delete record;
        record = nextRecord;
    }
    head = tail = nullptr;
    // The index holds plain pointers to the records just deleted, so it must be emptied under the
    // same lock.
    index.clear();
}
