// Complete DHT segments that replace a damaged file's Huffman table segment
// when its head (length, first table's class, destination and code counts,
// for short segments the first symbols) matches one of them. What lies
// behind the compared head then comes from the catalogue, not from the
// damaged file.
#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

class Hoffmann
{
public:
    Hoffmann() = default;
    virtual ~Hoffmann() = default;

    // head: the segment's first bytes from its marker on (at least
    // ComparedPrefix(length) of them); length: its length field. A matching
    // entry is copied whole (length + 2 bytes, marker included) into
    // RepairState::DhtReplacement and DhtReplacementLength is set to its
    // size; no match sets 0, except for a several-table length while
    // RepairState::DhtSegmentCount is 1, which keeps the value. With
    // DhtSegmentCount 1, several-table entries must also carry the heads the
    // caller put in RepairState::DhtTable2Head..4Head at DhtTable2Offset..4.
    void FindStandardTable(const quint8 *head, int length);

    // How many leading bytes of a segment of this length are compared.
    static int ComparedPrefix(int length);

    // The catalogue's entries in comparison order (each a whole segment).
    static const QVector<QByteArray> &Entries();
};
