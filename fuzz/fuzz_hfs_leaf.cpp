// The HFS and HFS Plus reader of optical discs on arbitrary discs. The
// input is the disc from sector 0: its sector 0 goes through the disc
// probe's HFS test (Apple partition map, hybrid markers), which gives the
// volume's place, and the reader then finds the volume header (or the
// alternate one), the catalog's header node, walks the leaf chain and, on
// a broken chain, runs the node-size and leaf-node searches, all through
// the model. Headers pointing anywhere, node sizes and record offsets of
// any value, links that loop: it must end without a crash or a hang.
#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/HFSFileSys.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/OpticalDiscNodes.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2048 || size > (1u << 20))
        return 0;
    static FoundTreeFeed page;
    ClearFoundModel();
    ClearFileTypeView(page);
    page.Reset();
    gApp.ScanStopRequested = 0;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};

    QByteArray disc(reinterpret_cast<const char *>(data), int(size));
    disc.append(QByteArray(int((2048 - disc.size() % 2048) % 2048), '\0'));
    const quint32 sectors = quint32(disc.size() / 2048);

    CDFilesys owner(nullptr);
    owner.Feed = &page;
    owner.ReadBlocks = [&disc](quint32 first, quint32 count, QByteArray *out) {
        if ((quint64(first) + count) * 2048 > quint64(disc.size()))
            return false;
        *out = disc.mid(int(first * 2048), int(count * 2048));
        return true;
    };
    owner.ScanSessions.push_back(std::make_unique<ScanSessionRecord>());
    owner.CurrentScanSession = owner.ScanSessions.back().get();
    DiscSessionRecord &session = owner.CurrentScanSession->Session;
    session.SessionNumber = 1;
    session.SessionMode = 1;
    session.SessionEnd = sectors;
    session.HfsBlockCount = sectors * 4;

    CCDInfo info;
    info.CurrentSession = &session;
    info.DetectHfsVolume(reinterpret_cast<const quint8 *>(disc.constData()), 2048);
    CreateDiscRootItem(page);

    HFSFileSys reader;
    reader.RunScan(&owner);
    reader.ResetScanData();
    owner.ResetScanData();
    page.TakeAll();
    ClearFoundModel();
    ClearFileTypeView(page);
    return 0;
}
