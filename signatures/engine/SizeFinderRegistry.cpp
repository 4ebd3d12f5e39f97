#include "signatures/engine/SizeFinderRegistry.h"

#include "signatures/finders/AudioFinders.h"
#include "signatures/finders/CameraRawFinders.h"
#include "signatures/finders/Cr3HeicFinders.h"
#include "signatures/finders/ImageAnimationFinders.h"
#include "signatures/finders/MovieFinders.h"
#include "signatures/finders/TiffFinders.h"
#include "signatures/finders/PictureFinders.h"
#include "signatures/finders/VideoContainerFinders.h"
#include "signatures/finders/TiffRawFinders.h"

namespace {

// Built-in ids whose format has no finder: they are sized by their maximum.
bool SizedByMaximum(quint16 id)
{
    switch (id) {
    case 20: case 21: case 38: case 39: case 40: case 85: case 95: case 101:
        return true;
    default:
        break;
    }
    // Rich text, bzip2, PCX, cabinets, 7-Zip and tar have finders of their
    // own: their formats fix where the file ends.
    return (id >= 175 && id <= 177) || (id >= 179 && id <= 187) || (id >= 189 && id <= 191)
        || id == 196 || id == 197 || (id >= 200 && id <= 206)
        || (id >= 208 && id <= 215) || id == 219 || id == 220 || (id >= 222 && id <= 235);
}

} // namespace

BuiltInSizing BuiltInSizingOf(quint16 typeId)
{
    if (typeId == 83)
        return BuiltInSizing::MaximumNotAccepted;
    if (typeId == 199)
        return BuiltInSizing::EmfFinder;
    if (SizedByMaximum(typeId))
        return BuiltInSizing::Maximum;
    return BuiltInSizing::Finder;
}

SizeFinderRegistry::SizeFinderRegistry()
    : finders_(size_t(kLastBuiltInTypeId) + 1), anyThread_(size_t(kLastBuiltInTypeId) + 1, false)
{
}

void SizeFinderRegistry::Register(quint16 typeId, SizeFinder finder, bool anyThread)
{
    if (typeId > kLastBuiltInTypeId)
        return;
    finders_[typeId] = std::move(finder);
    anyThread_[typeId] = anyThread;
}

bool SizeFinderRegistry::AnyThread(quint16 typeId) const
{
    return typeId <= kLastBuiltInTypeId && finders_[typeId] && anyThread_[typeId];
}

bool SizeFinderRegistry::AllAnyThread() const
{
    for (size_t id = 0; id < finders_.size(); ++id)
        if (finders_[id] && !anyThread_[id])
            return false;
    return true;
}

void SizeFinderRegistry::MarkAllAnyThread()
{
    for (size_t id = 0; id < finders_.size(); ++id)
        anyThread_[id] = bool(finders_[id]);
}

void SizeFinderRegistry::Unregister(quint16 typeId)
{
    if (typeId <= kLastBuiltInTypeId) {
        finders_[typeId] = nullptr;
        anyThread_[typeId] = false;
    }
}

const SizeFinder *SizeFinderRegistry::Find(quint16 typeId) const
{
    if (typeId > kLastBuiltInTypeId || !finders_[typeId])
        return nullptr;
    return &finders_[typeId];
}

std::vector<quint16> SizeFinderRegistry::MissingFinderIds() const
{
    std::vector<quint16> missing;
    for (quint16 id = 0; id <= kLastBuiltInTypeId; ++id) {
        const BuiltInSizing sizing = BuiltInSizingOf(id);
        if ((sizing == BuiltInSizing::Finder || sizing == BuiltInSizing::EmfFinder) && !Find(id))
            missing.push_back(id);
    }
    return missing;
}

// The finder families without a header of their own (signatures/finders/).
void RegisterZipContainerFinders(SizeFinderRegistry &registry);
void RegisterCompoundFileFinders(SizeFinderRegistry &registry);
void RegisterPdfFinders(SizeFinderRegistry &registry);
void RegisterPostScriptFinders(SizeFinderRegistry &registry);
void RegisterArchiveFinders(SizeFinderRegistry &registry);
void RegisterMarkupFinders(SizeFinderRegistry &registry);
void RegisterDatabaseFinders(SizeFinderRegistry &registry);
void RegisterApplicationFileFinders(SizeFinderRegistry &registry);
void RegisterMailFinders(SizeFinderRegistry &registry);
void RegisterCadFinders(SizeFinderRegistry &registry);
void RegisterMusicNotationFinders(SizeFinderRegistry &registry);
void RegisterIllustrationFinders(SizeFinderRegistry &registry);
void RegisterPageLayoutFinders(SizeFinderRegistry &registry);
void RegisterAccountingFinders(SizeFinderRegistry &registry);

// Each finder family registers its ids here, on first use (a registrar
// object in a static library would be left out by the linker).
SizeFinderRegistry &BuiltInFinders()
{
    static SizeFinderRegistry registry = [] {
        SizeFinderRegistry r;
        RegisterPictureFinders(r);
        RegisterImageAnimationFinders(r);
        RegisterCameraRawFinders(r);
        RegisterMovieFinders(r);
        RegisterCr3HeicFinders(r);
        RegisterVideoContainerFinders(r);
        RegisterAudioFinders(r);
        RegisterZipContainerFinders(r);
        RegisterCompoundFileFinders(r);
        RegisterPdfFinders(r);
        RegisterPostScriptFinders(r);
        RegisterArchiveFinders(r);
        RegisterMarkupFinders(r);
        RegisterDatabaseFinders(r);
        RegisterTiffFinders(r);
        RegisterTiffRawFinders(r);
        RegisterApplicationFileFinders(r);
        RegisterMailFinders(r);
        RegisterCadFinders(r);
        RegisterMusicNotationFinders(r);
        RegisterIllustrationFinders(r);
        RegisterPageLayoutFinders(r);
        RegisterAccountingFinders(r);
        // The movie finders note what they find in the program's video
        // records; the dispatch keeps their types to the scan's own thread
        // (RawTypeDispatch::WorkFor), whatever this mark says.
        r.MarkAllAnyThread();
        return r;
    }();
    return registry;
}
