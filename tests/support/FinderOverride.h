// Size finders put in place by a test (stand-ins, recorders), the built-in
// registry restored when the override ends.
#pragma once

#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"

#include <QString>

#include <map>
#include <set>
#include <utility>

// Puts finders in place for the test and restores the registry after it.
class FinderOverride
{
public:
    ~FinderOverride()
    {
        for (const auto &[id, finder] : saved_) {
            if (finder)
                BuiltInFinders().Register(id, finder, anyThread_.count(id) != 0);
            else
                BuiltInFinders().Unregister(id);
        }
    }
    // `anyThread`: the finder may run on the scan's worker threads.
    void Set(quint16 id, SizeFinder finder, bool anyThread = false)
    {
        if (!saved_.count(id)) {
            const SizeFinder *old = BuiltInFinders().Find(id);
            saved_[id] = old ? *old : SizeFinder();
            if (BuiltInFinders().AnyThread(id))
                anyThread_.insert(id);
        }
        BuiltInFinders().Register(id, std::move(finder), anyThread);
    }
    // Notes, for every registered finder, the sectors where it accepted and
    // the detail text it left.
    void RecordAcceptances(std::map<qint64, std::pair<quint16, QString>> *accepted)
    {
        for (quint16 id = 0; id <= kLastBuiltInTypeId; ++id) {
            const SizeFinder *finder = BuiltInFinders().Find(id);
            if (!finder)
                continue;
            Set(id, [id, accepted, inner = *finder](const SizeFinderCall &c) {
                const bool ok = inner(c);
                if (ok && c.entry->size > 0) // the dispatch refuses a size of 0
                    (*accepted)[c.startSector] = {id, c.engine.RawFileDetailText};
                return ok;
            });
        }
    }
    // Stand-ins for every built-in type without a finder of its own.
    std::set<quint16> SetStandIns(qint64 imageSectors)
    {
        std::set<quint16> ids;
        for (quint16 id : BuiltInFinders().MissingFinderIds()) {
            ids.insert(id);
            Set(id, [imageSectors](const SizeFinderCall &c) {
                const qint64 left = (imageSectors - c.startSector) * qint64(c.engine.SectorBytes());
                return RawFileSys::SetSizeFromMaximum(c.entry, quint32(qMin<qint64>(c.maximumKb, left / 1024)));
            });
        }
        return ids;
    }

private:
    std::map<quint16, SizeFinder> saved_;
    std::set<quint16> anyThread_; // saved finders registered for any thread
};
