// Which size finder sizes each built-in file type. The finders arrive format
// family by format family; each family registers its ids here. A built-in id
// whose finder is not registered is never accepted (it does not fall back to
// its maximum size).
#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

class RawFileSys;
struct FoundEntry;

// Last built-in type id; higher ids are the user's own types.
constexpr quint16 kLastBuiltInTypeId = 271;

// Everything a finder may take beside its own fixed variant constants.
struct SizeFinderCall
{
    RawFileSys &engine;
    FoundEntry *entry;
    quint8 drive;
    qint64 startSector;
    quint32 maximumKb;  // the type record's maximum size
    quint8 *skipFlag;   // set to 1 when the file's sectors follow one another
    bool removable;     // the reader's removable-media switch
};

using SizeFinder = std::function<bool(const SizeFinderCall &)>;

// How a built-in id is sized when the reader does not decide otherwise.
enum class BuiltInSizing : quint8 {
    Finder,             // its own size finder (registered or not yet)
    Maximum,            // its record's maximum size, accepted
    MaximumNotAccepted, // id 83: sized by its maximum, then the walk goes on
    EmfFinder,          // id 199: the FAT reader's EMF finder, the maximum elsewhere
};

BuiltInSizing BuiltInSizingOf(quint16 typeId);

class SizeFinderRegistry
{
public:
    SizeFinderRegistry();
    // Replaces any finder the id had. Ids above the built-in range are ignored.
    // `anyThread`: the finder keeps nothing outside its call (the engine it
    // is handed aside), so several engines may run it at once.
    void Register(quint16 typeId, SizeFinder finder, bool anyThread = false);
    void Unregister(quint16 typeId);
    // Null when the id has no finder.
    const SizeFinder *Find(quint16 typeId) const;
    // Whether the id's finder was registered as one for any thread.
    bool AnyThread(quint16 typeId) const;
    // Marks every finder registered so far as one for any thread (the
    // built-in families, whose finders read only their source).
    void MarkAllAnyThread();
    // Whether every registered finder is one for any thread.
    bool AllAnyThread() const;
    // Built-in ids that want a finder and have none registered.
    std::vector<quint16> MissingFinderIds() const;

private:
    std::vector<SizeFinder> finders_;
    std::vector<bool> anyThread_;
};

// The program's registry; the finder families register into it.
SizeFinderRegistry &BuiltInFinders();
