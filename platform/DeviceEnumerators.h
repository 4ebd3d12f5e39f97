// Where the drive numbers of the programs lead on this system. A drive
// number below 0x80 names a volume by its letter index (0 = A), from 0x80 a
// physical disk by its index. The drive-list code fills the Linux mapping;
// tests install their own that names image files.
#pragma once

#include <QString>

namespace platform {

class DiskEnumerator
{
public:
    virtual ~DiskEnumerator() = default;
    // Device node (or file) of physical disk n (0..127); empty when unknown.
    virtual QString DiskNode(int diskIndex) const = 0;
};

class VolumeEnumerator
{
public:
    virtual ~VolumeEnumerator() = default;
    // Device node (or file) of the volume with letter index n (0..127); empty when unknown.
    virtual QString VolumeNode(int letterIndex) const = 0;
};

// Until the drive list assigns disk and volume numbers there is no mapping:
// every number is unknown.
class UnmappedDiskEnumerator final : public DiskEnumerator
{
public:
    QString DiskNode(int) const override { return {}; }
};

class UnmappedVolumeEnumerator final : public VolumeEnumerator
{
public:
    QString VolumeNode(int) const override { return {}; }
};

} // namespace platform
