// The check a file found by its content passes once it is saved: what was
// written must be what the finder found, its type's signature at its first
// bytes and its size. The saving run applies it to every such file it
// writes, so that the windows, salvorix-cli and the bench tools all read
// the same verdict; salvorix-cli applies it again to the copy it reads back.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct FoundEntry;

// The first bytes of a saved file the check looks at (every signature of
// the list lies well inside them).
constexpr int kFoundByContentHeadBytes = 4096;

// Whether the entry is a file found by its content (a signature scan's or
// a cluster search's find), not a record of a file system.
bool IsFoundByContent(const FoundEntry &entry);

// Empty when `head` (the first bytes written, up to
// kFoundByContentHeadBytes) begins with a signature of the type the entry
// was found as (the extension of its name, where the signature list knows
// it; any type of the list otherwise) and, unless `sizeIsEstimate` (a
// joined camera movie, whose pieces end it) or its key names a joined
// movie's record (its parts end it), `savedBytes` is its size;
// otherwise the sentence that tells the user what is wrong with the saved
// file. Without a signature list (nothing loaded it) only the size is
// checked.
QString FoundByContentMismatch(const FoundEntry &entry, const QByteArray &head, quint64 savedBytes,
                               bool sizeIsEstimate);
