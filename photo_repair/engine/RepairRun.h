// The engine half of a repair run, shared by the photo repair window and the
// repair_photo tool: the run's resets and work folder, one file at a time,
// and the end of the run.
#pragma once

#include "photo_repair/engine/PhotoVerdict.h"

#include <QString>
#include <QStringList>
#include <QVector>

struct RepairOutcome
{
    enum class Status
    {
        Ran,          // an engine ran; outputNames holds what it listed
        NotAvailable, // the file's road has no engine on this build
        CannotOpen,   // reason says why
        TooLarge,     // 2 GiB or larger: refused unread
        NoRoad,       // no engine repairs files of this kind
    };
    Status status = Status::NoRoad;
    QString reason;           // CannotOpen; Ran without outputs: why, when the engine says
    QStringList outputNames;  // RepairState::OutputNames after the file
    QStringList outputPaths;  // where each of them lies (ResultFilePath)
    // What the decoder made of each output: the writers' own check, else
    // libheif's for a rebuilt HEIC file and the JPEG decoder's for the rest
    // (a RAW preview above all).
    QVector<PhotoCheck> outputChecks;
    // The verdict of the first output that decodes; Failed when none does.
    PhotoVerdict verdict = PhotoVerdict::Failed;
    int invalidFiles = 0;     // files the writers reported invalid for this input
};

// Starts a run: clears the stop request, the folder and file answers, the
// output records and the run's counters; sets RunMode 2 and RepairLoopActive
// 1; makes the work folder and empties it. workFolder empty: the private
// temporary folder's "RepairedFiles"; else that folder (made when missing,
// never emptied). False when the work folder cannot be made.
bool BeginRepairRun(const QString &workFolder = QString());

// Repairs one file: sets the per-file fields, empties RepairState::OutputNames
// and calls the engine of the file's road. The outputs lie below
// RepairState::WorkFolder (ResultFilePath).
RepairOutcome RepairOneFile(const QString &path);

// The same with a healthy sample file of the same camera: a JPEG sample
// repairs JPEG files, a HEIC or HEIF sample HEIC and HEIF files. Whether a
// sample can serve at all, the window asks CheckRepairSample (RepairSample.h)
// when the user picks it.
RepairOutcome RepairOneFileWithSample(const QString &samplePath, const QString &path);

// Ends the run (RepairLoopActive 0); the outputs stay in the work folder.
void EndRepairRun();
