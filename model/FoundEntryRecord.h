// One found entry as a scan-information file stores it:
//   [1 byte: name length in UTF-16 units][the 128 bytes][the name, no terminator]
//   [files of fsKind 5: the 168-byte forks block, zeros when absent]
//   [files that have an extent block, are deleted, or are of fsKind 1 or 2:
//    the 16-byte extent block, zeros when absent]
// Folders carry neither block. The six pointer slots of the 128 bytes
// (next, prev, name, treeItem, forks, extent) mean nothing on disk: they are
// written as zeros and rebuilt on read.
#pragma once

#include "model/FoundEntry.h"

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

constexpr int kFoundEntryBytes = 128;
// The longest record form: length byte, fields, 255 name units, forks, extent.
constexpr size_t kLongestFoundEntryRecord = 1 + kFoundEntryBytes + 2 * 255 + 168 + 16;

// The 128 bytes of a record, every field little-endian, pointer slots zero.
void EncodeFoundEntry(const FoundEntry &entry, quint8 out[kFoundEntryBytes]);
// The fields of 128 stored bytes; every pointer of the result is null.
FoundEntry DecodeFoundEntry(const quint8 in[kFoundEntryBytes]);

// Which blocks follow the name of a stored record.
bool RecordCarriesForks(const FoundEntry &entry);
bool RecordCarriesExtent(const FoundEntry &entry);

// Appends the record form of one entry. The name is cut at its first zero
// unit and at 255 units.
void AppendFoundEntryRecord(QByteArray &out, const FoundEntry &entry, std::u16string_view name);
// The same record's length, and the record written at `at` (room for that
// many bytes); gives the byte after it. For a writer that gathers many
// records in a buffer of its own.
size_t FoundEntryRecordBytes(const FoundEntry &entry, std::u16string_view name);
quint8 *PutFoundEntryRecord(quint8 *at, const FoundEntry &entry, std::u16string_view name);

// One record read back: the fields, the name and the blocks it carried
// (null when absent or, for a record that may carry an extent without
// saying so in extentKind, all zero). `entry`'s pointers stay null.
struct LoadedFoundEntry
{
    FoundEntry entry{};
    std::u16string name;
    std::unique_ptr<FoundEntryForks> forks;
    std::unique_ptr<FoundEntryExtent> extent;
};

enum class RecordReadStatus {
    Ok,        // one record read; offset moved past it
    End,       // offset is at the end of the data
    Truncated, // the data ends inside a record; offset unchanged
};

// Reads the record that starts at `offset` of `data[0, size)`.
RecordReadStatus ReadFoundEntryRecord(const quint8 *data, size_t size, size_t &offset,
                                      LoadedFoundEntry &out);

// The same record with its name left where it lies: `nameBytes` points at
// its `nameUnits` little-endian UTF-16 units inside `data` (valid while the
// data is), for a reader that puts the name straight where it is kept.
struct FoundEntryRecordView
{
    FoundEntry entry{};
    const quint8 *nameBytes = nullptr;
    size_t nameUnits = 0;
    std::unique_ptr<FoundEntryForks> forks;
    std::unique_ptr<FoundEntryExtent> extent;
};
RecordReadStatus ViewFoundEntryRecord(const quint8 *data, size_t size, size_t &offset,
                                      FoundEntryRecordView &out);
// The units of a viewed name into `to` (room for `units` units).
void CopyRecordName(const quint8 *nameBytes, size_t units, char16_t *to);
