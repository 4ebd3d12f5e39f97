// The program-wide table of hash values that the readers compute for found
// files while scanning: a list of records, one per hashed file, each with one
// value node per chosen algorithm, and an index from file id to its records.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QtGlobal>

struct FileHashValue
{
    FileHashValue *next = nullptr;
    quint8 algorithm = 0;     // HashAlgorithmCode
    char *digestText = nullptr; // owned, zero-terminated upper-case hexadecimal
};

struct FileHashRecord
{
    FileHashRecord *next = nullptr;
    qint32 parentId = 0;
    qint32 id = 0;
    quint8 attributes = 0;
    quint8 fsKind = 0;        // FoundFsKind
    FileHashValue *firstValue = nullptr; // owned
};

class FileHashList
{
public:
    ~FileHashList() { Free(); }

    // Takes the record (and its values) over: appended to the list, indexed by id.
    void Append(FileHashRecord *record);
    // The storing rule: the first record under `id` (in list order) with the
    // same parent id, attribute byte and file-system kind gets the value at
    // the end of its value list; without one a new record is appended. An
    // empty text stores nothing.
    void StoreValue(qint32 parentId, qint32 id, quint8 attributes, quint8 fsKind, quint8 algorithm,
                    const QByteArray &hexText);
    // The algorithm codes stored in the record the storing rule picks for
    // (parentId, id, attributes, fsKind): none when it has no record yet.
    QList<quint8> StoredCodes(qint32 parentId, qint32 id, quint8 attributes, quint8 fsKind);
    // Frees every record with its value nodes and texts; list and index empty.
    void Free();
    // Only the list's ends to empty (a reader's initialisation, after Free).
    void ForgetHeadAndTail() { head = tail = nullptr; }

    FileHashRecord *head = nullptr;
    FileHashRecord *tail = nullptr;
    QMultiHash<qint32, FileHashRecord *> index;
    // Held by every change above; a GUI-thread reader of the list or the
    // index during a scan holds it too.
    QMutex Lock;

private:
    void AppendLocked(FileHashRecord *record);
    FileHashRecord *MatchLocked(qint32 parentId, qint32 id, quint8 attributes, quint8 fsKind) const;
};

// The one table of the program.
extern FileHashList FileHashTable;
