// The scan-information writer and state loader of AFF4-L logical images.
// The state block is the stream table: one record per stream (its size,
// parent id, id and fragmented byte, then its fragments), so that a loaded
// scan reads its files from the container exactly as the scan did. The
// header keeps the container's path, the drive kind and the image type;
// loading gives up, with nothing loaded, when the container is gone.
#include "saving/ThreadForSavingScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/ScanRequest.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "saving/ScanInfoWriterParts.h"

#include <QSaveFile>

namespace {

namespace O = ScanInfoOffset;
constexpr int kCloudImageType = 1174; // u32: the forensic image type of the source

} // namespace

bool ThreadForSavingScanInfo::SaveCloudScanInfo()
{
    const CloudFileSys *r = gApp.CloudReader;
    if (!r)
        return Refuse(tr("There is no AFF4-L scan to save."));
    ScanInfoSourceFields fields = ScanInfoSourceFieldsOf(*r, 1);
    fields.driveNumber = 0;
    QByteArray header(kScanInfoHeaderBytes, '\0');
    WriteScanInfoSourceFields(header.data(), fields);
    quint32 records = 0;
    const QByteArray state = CloudFileSys::SavedRecords(records);
    WriteLittleEndian32(header.data() + O::CloudNodeCount, records);
    WriteLittleEndian32(header.data() + kCloudImageType, quint32(r->ImageType));
    header[O::ScanMode] = char(ScanRequest::HeaderModeByte());
    return WriteScanInfo(
        FileSysLogicalImage, header, [&](QSaveFile &file) { return file.write(state) == state.size(); },
        qint64(gApp.FoundFileCount) + qint64(gApp.FoundFolderCount));
}

bool ThreadForSavingScanInfo::LoadCloudState(const ScanInfoImage &image)
{
    CloudFileSys *r = EnsureCloudReader();
    // The loaded files are filed in the File Type view through the load's queue.
    r->SetTreeFeed(m_feed);
    if (!r->BeginScan(image.header.constData(), image.header.size())) {
        m_lastError = tr("The logical image of this scan is not where it was: %1").arg(r->SourcePath);
        return false;
    }
    // The table of the analysed image gives way to the saved one.
    FreeCloudFileList(gApp.CloudFileList);
    gApp.CloudFileList = nullptr;
    for (const ScanInfoBlock &b : image.state)
        if (b.kind == ScanInfoBlockKind::CloudImageNode && !CloudFileSys::RestoreRecord(b.bytes)) {
            FreeCloudFileList(gApp.CloudFileList);
            gApp.CloudFileList = nullptr;
            return Damaged();
        }
    return true;
}
