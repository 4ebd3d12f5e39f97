// The program-wide table of hash values that the readers compute for found
// files while scanning: a list of records, one per hashed file, each with one
// value node per chosen algorithm, and an index from file id to its records.
#pragma once

#include <QMultiHash>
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
    // Frees every record with its value nodes and texts; list and index empty.
    void Free();
    // Only the list's ends to empty (a reader's initialisation, after Free).
    void ForgetHeadAndTail() { head = tail = nullptr; }

    FileHashRecord *head = nullptr;
    FileHashRecord *tail = nullptr;
    QMultiHash<qint32, FileHashRecord *> index;
};

// The one table of the program.
extern FileHashList FileHashTable;
