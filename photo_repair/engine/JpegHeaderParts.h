// The header of a JPEG file read the way the repair with a sample needs it:
// every quantisation and Huffman table on its own, the frame and scan
// headers, the restart interval and the application segments, each judged
// sound or not, and where the coded data of the first scan begin. A damaged
// header is read as far as it goes: a segment whose marker was lost is
// searched past, a scan header whose marker alone was overwritten is still
// recognised where the segment before it ends, and a thumbnail that lost
// its segment is stepped over whole.
#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <map>

class RepairFileReader;

struct JpegHeaderParts
{
    // Sound tables by number, the last definition of each as a decoder keeps
    // it, each as it stands in a segment: its number byte, then its values.
    // Quantisation tables by Tq (0-3); Huffman tables by class << 4 | Th.
    std::map<quint8, QByteArray> quantTables;
    std::map<quint8, QByteArray> huffmanTables;
    // Numbers whose table was there but not sound (values zeroed, a
    // Huffman code that cannot be built, a symbol twice).
    QVector<quint8> brokenQuant;
    QVector<quint8> brokenHuffman;
    // Whole segments, marker included; empty when none was found sound.
    QByteArray frame;   // SOF0, SOF1 or SOF2
    QByteArray scan;    // the first SOS (FF DA even where the file lost it)
    QByteArray restart; // DRI
    QVector<QByteArray> extras; // APPn and COM segments, in file order
    bool frameFound = false;    // a frame header was there, sound or not
    bool scanFound = false;
    bool scanMarkerLost = false; // the scan header was found without its marker
    qint64 scanDataStart = -1;   // the first byte behind the first scan header
};

// Reads the header of the file behind reader (size bytes) up to its first
// scan header. A stop request ends it with what was read.
JpegHeaderParts ReadJpegHeader(RepairFileReader &reader, qint64 size);

// True for a frame header (whole segment) a decoder takes: length 8 + 3 per
// component, precision 8 or 12, a size, 1 to 4 components of distinct
// numbers with sampling factors 1 to 4 and table numbers 0 to 3.
bool SoundFrame(const QByteArray &segment);
// True for a scan header that fits frame (any frame when it is empty): its
// components are the frame's, its table numbers 0 to 3, its spectral range
// and approximation those of a sequential frame or of a progressive one.
bool SoundScan(const QByteArray &segment, const QByteArray &frame);

// The tables a picture needs before its first scan: the quantisation tables
// the frame names, and the Huffman tables the first scan uses (sequential:
// DC and AC; progressive: DC for a first DC scan, AC for an AC scan).
QVector<quint8> QuantTablesNeeded(const QByteArray &frame);
QVector<quint8> HuffmanTablesNeeded(const QByteArray &scan, const QByteArray &frame);
