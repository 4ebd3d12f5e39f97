// Image files of pseudo-random bytes for the read benches: nothing in them
// compresses or repeats, and the same size gives the same bytes every time.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes `mib` MiB of xorshift output to `path`; false when it cannot.
inline bool MakeRandomImage(const QString &path, qint64 mib)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk(1 << 20, '\0');
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 i = 0; i < mib; ++i) {
        auto *words = reinterpret_cast<quint64 *>(chunk.data());
        for (int w = 0; w < chunk.size() / 8; ++w) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[w] = state;
        }
        if (f.write(chunk) != chunk.size())
            return false;
    }
    return true;
}
