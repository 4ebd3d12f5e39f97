// Building ISO BMFF / QuickTime boxes in memory: a body of big-endian
// fields and a box around it. Shared by the writers of movie boxes.
#pragma once

#include "core/ByteOrder.h"

#include <QByteArray>
#include <QtGlobal>

#include <limits>

// Big-endian fields appended to a box body.
struct BoxBody
{
    QByteArray bytes;
    BoxBody &U8(quint8 v)
    {
        bytes.append(char(v));
        return *this;
    }
    BoxBody &U16(quint16 v)
    {
        char b[2];
        WriteBigEndian16(b, v);
        bytes.append(b, 2);
        return *this;
    }
    BoxBody &U32(quint32 v)
    {
        char b[4];
        WriteBigEndian32(b, v);
        bytes.append(b, 4);
        return *this;
    }
    BoxBody &U64(quint64 v)
    {
        char b[8];
        WriteBigEndian64(b, v);
        bytes.append(b, 8);
        return *this;
    }
    BoxBody &Text(const char *fourCc)
    {
        bytes.append(fourCc, 4);
        return *this;
    }
    BoxBody &Zeros(int n)
    {
        bytes.append(QByteArray(n, '\0'));
        return *this;
    }
    BoxBody &Add(const QByteArray &b)
    {
        bytes.append(b);
        return *this;
    }
};

// A box around `body`; false when its size does not fit 32 bits.
inline bool MakeBox(const char *type, const QByteArray &body, QByteArray *out)
{
    const quint64 size = 8 + quint64(body.size());
    if (size > std::numeric_limits<quint32>::max() || body.size() > std::numeric_limits<int>::max() - 8)
        return false;
    BoxBody b;
    b.U32(quint32(size)).Text(type).Add(body);
    *out = b.bytes;
    return true;
}
