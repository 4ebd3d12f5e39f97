#include "core/FileHashTable.h"

FileHashList FileHashTable;

void FileHashList::Append(FileHashRecord *record)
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

void FileHashList::Free()
{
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
    index.clear();
}
