// GPT partition type GUIDs as they lie on disk, and the helpers the GPT
// walkers compare them with.
#pragma once

#include <QtGlobal>

#include <array>
#include <cstring>

using Guid = std::array<quint8, 16>;

namespace gpt_detail {
constexpr quint8 HexDigit(char c)
{
    return quint8(c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - 'a' + 10));
}
} // namespace gpt_detail

// The on-disk bytes of a GUID written as text: the first three groups are
// stored little-endian, the last two as they read.
constexpr Guid GuidBytes(const char (&text)[37])
{
    Guid g{};
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    int n = 0;
    quint8 raw[16]{};
    for (int i = 0; i < 36 && n < 16; ++i) {
        if (text[i] == '-')
            continue;
        raw[n] = quint8(gpt_detail::HexDigit(text[i]) << 4 | gpt_detail::HexDigit(text[i + 1]));
        ++n;
        ++i;
    }
    for (int i = 0; i < 16; ++i)
        g[size_t(i)] = raw[order[i]];
    return g;
}

// The 16 bytes at `entry` as a GUID.
inline Guid GuidAt(const quint8 *entry)
{
    Guid g;
    std::memcpy(g.data(), entry, g.size());
    return g;
}

// The first three groups (8 bytes) of two GUIDs agree.
inline bool SameGuidHead(const Guid &a, const Guid &b)
{
    return std::memcmp(a.data(), b.data(), 8) == 0;
}

inline bool IsZeroGuid(const Guid &g)
{
    for (quint8 b : g) {
        if (b)
            return false;
    }
    return true;
}

constexpr Guid kLinuxDataGuid = GuidBytes("0FC63DAF-8483-4772-8E79-3D69D8477DE4");
constexpr Guid kEfiSystemGuid = GuidBytes("C12A7328-F81F-11D2-BA4B-00A0C93EC93B");
constexpr Guid kWindowsRecoveryGuid = GuidBytes("DE94BBA4-06D1-4D40-A16A-BFD50179D6AC");
constexpr Guid kMicrosoftReservedGuid = GuidBytes("E3C9E316-0B5C-4DB8-817D-F92DF00215AE");
constexpr Guid kBasicDataGuid = GuidBytes("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
constexpr Guid kLinuxRaidGuid = GuidBytes("A19D880F-05FC-4D3B-A006-743F0F84911E");
constexpr Guid kApfsGuid = GuidBytes("7C3457EF-0000-11AA-AA11-00306543ECAC");
constexpr Guid kHfsPlusGuid = GuidBytes("48465300-0000-11AA-AA11-00306543ECAC");
// A type that Mac disks carry as their first entry before an APFS container.
constexpr Guid kAppleFirstEntryGuid = GuidBytes("69646961-6700-11AA-AA11-00306543ECAC");
