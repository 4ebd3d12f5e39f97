// Reads arbitrary bytes as a lost-partition search file for both editions.
// Every partition taken must be of a found kind, read-back marked, with a
// volume record and a cluster list no longer than the input could hold; a
// file written again from them must read back to the same partitions.
#include "core/GlobalApp.h"
#include "saving/LostSearchFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A private copy, so that any read past the input's end is caught.
    const std::vector<char> bytes(data, data + size);
    for (quint8 product : {quint8(ProductDataRecovery), quint8(ProductPhotoRecovery)}) {
        LostSearchImage image = ParseLostSearchFile(bytes.data(), qsizetype(size), product);
        Check(image.accepted || image.drives.empty());
        Check(image.sourceText.size() <= kLostSearchSourceUnitsRead);
        Drive *head = nullptr;
        Drive *tail = nullptr;
        for (LostSearchDrivePtr &d : image.drives) {
            Check(IsLostPartitionKind(d->Kind) && (d->Flags & 0x0F) == 0x01 && d->Volume());
            Check(!d->Volume()->FatCopies || quint64(d->Volume()->FatCopyCount) * 4 <= size);
            Drive *drive = d.release();
            (tail ? tail->Next : head) = drive;
            tail = drive;
        }
        if (head) {
            const QByteArray again = BuildLostSearchFile(head, product, image.vmImageType, QString(), {});
            const LostSearchImage reread = ParseLostSearchFile(again.constData(), again.size(), product);
            Check(reread.accepted && !reread.damaged && reread.drives.size() == image.drives.size());
            const Drive *d = head;
            for (const LostSearchDrivePtr &r : reread.drives) {
                Check(r->Id == d->Id && r->Kind == d->Kind && r->Volume()->StartSector == d->Volume()->StartSector);
                d = d->Next;
            }
        }
        FreeDriveList(head);
    }
    return 0;
}
