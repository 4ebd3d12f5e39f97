#include "disk/NasVolumeFinder.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/NasSegment.h"

#include <algorithm>

namespace {

constexpr quint8 kUnusedArray = 128;

} // namespace

NasVolumeFinder::~NasVolumeFinder() = default;

std::vector<NasVolumeEntry> NasVolumeFinder::ListVolumes(quint8 /*nasKind*/)
{
    return {};
}

const LvmVolume *NasVolumeFinder::LogicalVolume(quint8 lvNumber) const
{
    for (const LvmVolume &v : m_logicalVolumes) {
        if (v.lvNumber == lvNumber)
            return &v;
    }
    return nullptr;
}

void NasVolumeFinder::AssignSegmentDisks(const LvmVolume &volume, quint8 nasKind)
{
    if (nasKind != 1 && nasKind != 3)
        return;
    NasSegment **list = NasSegmentListOf(nasKind);
    std::vector<NasSegment *> arrays;
    for (NasSegment *s = *list; s; s = s->Next) {
        s->MemberOrder = kUnusedArray;
        arrays.push_back(s);
    }
    if (arrays.empty())
        return;

    // The given volume and every later one of the list, when it is one of ours.
    std::vector<const LvmVolume *> volumes{&volume};
    if (!m_logicalVolumes.empty() && &volume >= m_logicalVolumes.data()
        && &volume < m_logicalVolumes.data() + m_logicalVolumes.size()) {
        for (const LvmVolume *v = &volume + 1; v < m_logicalVolumes.data() + m_logicalVolumes.size(); ++v)
            volumes.push_back(v);
    }
    quint32 order = 0;
    for (const LvmVolume *v : volumes) {
        for (const LvmSegment &segment : v->segments) {
            if (segment.stripes.empty())
                continue;
            const quint32 index = PhysicalVolumeNumber(segment.stripes.front().physicalVolume);
            const auto it = std::find_if(arrays.begin(), arrays.end(),
                                         [index](const NasSegment *s) { return s->ArrayIndex == index; });
            if (it != arrays.end())
                (*it)->MemberOrder = quint8(qMin<quint32>(order, kUnusedArray - 1));
            ++order;
        }
    }
    std::stable_sort(arrays.begin(), arrays.end(),
                     [](const NasSegment *a, const NasSegment *b) { return a->MemberOrder < b->MemberOrder; });
    for (size_t i = 0; i + 1 < arrays.size(); ++i)
        arrays[i]->Next = arrays[i + 1];
    arrays.back()->Next = nullptr;
    *list = arrays.front();
    gApp.CurrentSegment = arrays.front();
}

NasVolumeFinder &NasFinder()
{
    static NasVolumeFinder standIn;
    return gApp.NasLvmVolumes ? *gApp.NasLvmVolumes : standIn;
}
