// The optical-disc saver and hasher: a file of an ISO 9660, Joliet, Rock
// Ridge, UDF or HFS volume of a disc, or an audio track, is read along the
// sector list the optical reader builds for it (its extent list when
// fragmented), consecutive sectors together and a run that fails again one
// sector at a time. Data sectors give the bytes the track mode
// carries (2048, 2324 for Mode 2 Form 2), the first one from the file's
// offset inside it; an audio track is raw 2352-byte frames, written as
// "<name>.wav" behind a 44-byte PCM header when saved as a plain file
// (archives hold the raw track). A sector that cannot be read brings the
// bad-sector question: "Continue" reads it once more and writes zeros when
// it still fails (counted), "Ignore" ends the file there; with "Do this for
// all files" the answer holds for the rest of the run.
#include "saving/QSavingFilesThread.h"

#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "model/FoundEntry.h"
#include "saving/SavingProgressFeed.h"

#include <QDateTime>
#include <QMetaMethod>

#include <cstring>
#include <vector>

namespace {

// The track mode whose data sectors carry 2324 bytes.
constexpr quint32 kForm2DataBytes = 2324;
// Consecutive sectors read at once, and the bytes gathered before a write.
constexpr size_t kRunSectors = 32;
constexpr size_t kPendingBytes = 256 * 1024;

bool IsAudioTrack(const FoundEntry &e)
{
    return e.attributes & kEntryAudioTrack;
}

// The disc's last sector + 1 as the drive reports it; 0 when not known.
quint64 DiscEnd()
{
    const CCDInfo *info = gApp.CdReader ? gApp.CdReader->DriveInfo() : nullptr;
    const OpticalDriveRecord *drive = info ? info->SelectedDrive : nullptr;
    return drive ? drive->DiscSectors : 0;
}

} // namespace

bool QSavingFilesThread::OpticalFileTime(const FoundEntry *e, qint64 *secondsUtc)
{
    // Audio tracks have no time; disc files keep local HHMMSS and DDMMYYYY.
    if (IsAudioTrack(*e) || e->modifiedTimeHigh == 0)
        return false;
    const quint32 hms = e->modifiedTimeLow;
    const quint32 dmy = e->modifiedTimeHigh;
    const QDate date(int(dmy % 10000), int(dmy / 10000 % 100), int(dmy / 1000000));
    const QTime time(int(hms / 10000), int(hms / 100 % 100), int(hms % 100));
    if (!date.isValid() || !time.isValid())
        return false;
    *secondsUtc = QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch();
    return true;
}

int QSavingFilesThread::AskReadError(quint32 sector)
{
    // A remembered "for all files" answer holds for the rest of the run.
    if (readErrorForAll)
        return readErrorReply;
    const QString message = tr("This file contains bad sectors.") + QLatin1Char('\n') + tr("Error reading sector: ")
        + QString::number(sector) + QLatin1Char('\n') + tr("Click 'Continue' to ignore bad sector and save file.")
        + QLatin1Char(' ') + tr("Click 'Ignore' to skip this file.");
    // Nobody to ask: the sector is written as zeros and counted.
    int reply = ReadErrorContinue;
    int forAll = 0;
    if (isSignalConnected(QMetaMethod::fromSignal(&QSavingFilesThread::ErrorInfoMsg))) {
        m_feed->Flush();
        emit ErrorInfoMsg(&reply, &forAll, message);
    }
    if (reply != ReadErrorContinue && reply != ReadErrorContinueAll && reply != ReadErrorIgnore
        && reply != ReadErrorIgnoreAll)
        reply = ReadErrorContinue;
    if (forAll && reply < ReadErrorContinueAll)
        reply += 1;
    if (reply == ReadErrorContinueAll || reply == ReadErrorIgnoreAll)
        readErrorForAll = 1;
    readErrorReply = reply;
    return reply;
}

QSavingFilesThread::CopyResult QSavingFilesThread::CopyOpticalFile(const FoundEntry &e, bool waveHeader,
                                                                   const ByteSink &sink)
{
    CopyResult r;
    CDFilesys *cd = gApp.CdReader;
    if (!cd) {
        r.broken = tr("the optical disc reader is not available");
        return r;
    }
    const bool audio = IsAudioTrack(e);
    const quint32 unit = audio ? kRawSectorBytes : kDataSectorBytes;
    const quint64 size = e.size;
    const quint64 offset = e.sectorOffset;
    if (qint64(size) < 0 || offset >= kDataSectorBytes || e.location > 0xFFFFFFFFull) {
        r.broken = tr("the recorded place or size is not valid");
        return r;
    }
    const std::vector<quint32> list = cd->BuildSectorList(quint32(e.location), qint64(size + offset),
                                                          e.detailFlags & kOpticalFragmented, e.attributes);
    emit SetProgressTemp(static_cast<unsigned long>(list.size()));
    if (size > 0 && list.empty()) {
        r.broken = tr("no sectors of the file are known");
        return r;
    }
    // Sectors past the end of the disc are never asked for.
    const quint64 discEnd = DiscEnd();
    size_t usable = list.size();
    for (size_t i = 0; discEnd && i < list.size(); ++i)
        if (list[i] >= discEnd) {
            usable = i;
            break;
        }
    if (waveHeader) {
        // The header tells the audio bytes the file holds.
        const quint64 audioBytes = std::min<quint64>(size, quint64(usable) * kRawSectorBytes);
        quint8 header[kWaveHeaderBytes];
        CDFilesys::InitWaveHeader(header, 44100, 16, 2, quint32(std::min<quint64>(audioBytes, 0xFFFFFFFFull - 36)));
        if (!sink(header, kWaveHeaderBytes, &r.error)) {
            r.end = CopyEnd::WriteFailed;
            return r;
        }
        r.written += kWaveHeaderBytes;
    }
    const quint8 embedded = (e.detailFlags & kOpticalEmbeddedMask) >> 4;
    const quint32 zerosBytes = !audio && e.rawDetail == kTrackMode2Form2 ? kForm2DataBytes : unit;
    std::vector<quint8> run(size_t(kRunSectors) * kRawSectorBytes);
    // The file's bytes go to the sink in pieces of a few hundred KiB.
    std::vector<quint8> pending;
    pending.reserve(kPendingBytes + kRawSectorBytes);
    const auto flush = [&]() {
        if (pending.empty())
            return true;
        if (!sink(pending.data(), qint64(pending.size()), &r.error)) {
            r.end = CopyEnd::WriteFailed;
            return false;
        }
        r.written += pending.size();
        pending.clear();
        return true;
    };
    quint64 left = size + offset;
    // Sector `index` of the list holding `got` payload bytes at `data`.
    const auto place = [&](size_t index, const quint8 *data, quint32 got) {
        quint32 n = quint32(std::min<quint64>(unit, left));
        // A whole sector gives what the track mode carries.
        if (n >= kDataSectorBytes)
            n = std::min<quint32>(got, kRawSectorBytes);
        quint32 from = 0;
        if (index == 0 && offset != 0) {
            if (n >= kDataSectorBytes)
                n -= quint32(offset);
            n = quint32(std::min<quint64>(n, size));
            from = quint32(offset);
        }
        if (quint64(from) + n > got)
            n = got > from ? got - from : 0;
        pending.insert(pending.end(), data + from, data + from + n);
        left -= std::min<quint64>(left, unit);
        if (qint64(size) > subProgressThreshold)
            emit StepPrgTemp();
        return pending.size() < kPendingBytes || flush();
    };
    // One sector read alone, with the bad-sector question when it fails;
    // false when the file ends here.
    quint8 single[kRawSectorBytes];
    const auto readAlone = [&](size_t index) {
        std::memset(single, 0, sizeof single);
        quint32 got = cd->ReadSectors(list[index], 1, single, embedded, e.attributes, e.rawDetail);
        if (got == 0) {
            const int reply = AskReadError(list[index]);
            if (reply == ReadErrorIgnore || reply == ReadErrorIgnoreAll) {
                if (flush())
                    r.broken = tr("ended at the unreadable sector %1 (Ignore)").arg(list[index]);
                return false;
            }
            std::memset(single, 0, sizeof single);
            got = cd->ReadSectors(list[index], 1, single, embedded, e.attributes, e.rawDetail);
            if (got == 0) {
                // Still unreadable: zeros in its place, counted.
                std::memset(single, 0, sizeof single);
                got = zerosBytes;
                ++r.unreadableSectors;
            }
        }
        return place(index, single, std::min<quint32>(got, kRawSectorBytes));
    };
    size_t i = 0;
    while (i < list.size() && left > 0) {
        if (!PollStop()) {
            if (flush())
                r.end = CopyEnd::Aborted;
            return r;
        }
        if (i >= usable) {
            if (flush()) {
                r.broken = tr("its sectors reach past the end of the disc at sector %1").arg(list[i]);
                r.missingBytes = left;
            }
            return r;
        }
        // Consecutive listed sectors are read together, as many as the
        // file still needs; data held inside a UDF entry is read alone.
        size_t count = 1;
        const quint32 each = cd->ReadListedRun(list, i, usable, (left + unit - 1) / unit, kRunSectors, run.data(),
                                               embedded, e.attributes, e.rawDetail, &count);
        if (each == 0) {
            // A run that cannot be read at once: its sectors one by one.
            for (size_t k = 0; k < count && left > 0; ++k)
                if (!readAlone(i + k))
                    return r;
        } else {
            for (size_t k = 0; k < count && left > 0; ++k)
                if (!place(i + k, run.data() + k * each, each))
                    return r;
        }
        i += count;
    }
    flush();
    return r;
}

bool QSavingFilesThread::SaveOpticalEntry(FoundEntry *e, quint8 deletedFolder)
{
    Q_UNUSED(deletedFolder);
    if (!gApp.CdReader)
        return SaveNotHandled(e, tr("the optical disc reader is not available"));
    if (!HashBeforeSaving(e, HasherCodeOf(5)))
        return false;
    if (gApp.SavingStopRequested)
        return false;
    emit StepPrgValue();
    if (qint64(e->size) < 0)
        return SaveNotHandled(e, tr("the recorded size is not valid"));
    AnnounceFile(e, 0);
    // Only a plain file gets the header and the name of a WAVE file.
    const bool waveHeader = IsAudioTrack(*e) && !zipOutput;
    if (waveHeader)
        currentFileName += QStringLiteral(".wav");
    const bool ok = WriteWalk(e, [&](const ByteSink &sink) { return CopyOpticalFile(*e, waveHeader, sink); });
    AfterFile();
    return ok;
}

bool QSavingFilesThread::HashOpticalEntry(FoundEntry *e, bool askOnStop)
{
    // A stop in a hash-only run ends it without a question (PollStop).
    Q_UNUSED(askOnStop);
    if (!gApp.CdReader || gApp.SavingStopRequested || qint64(e->size) < 0)
        return false;
    emit StepPrgValue();
    AnnounceFile(e, 0);
    if (hashOnly)
        currentFolderPath = HashFolderPath(*e);
    // An audio track's value is that of the saved ".wav", header included.
    return HashWalkEnded(e, CopyOpticalFile(*e, IsAudioTrack(*e), HashSink()));
}
