// The case being created, as the case pages collect it: output format,
// split, hash and verification choices, the case details and the sector
// range of the evidence (GlobalApp::SelectedDrive). Written by the pages
// before the case job starts, only read while it runs.
#pragma once

#include <QString>
#include <QtGlobal>

// OutputFormat values.
enum ForensicImagingImageType : quint8 {
    ForensicImageE01 = 0,
    ForensicImageDd = 1,
};

// SplitMode values.
enum ForensicImagingSplitMode : quint8 {
    ForensicSplitNone = 0,      // one image file
    ForensicSplitFragments = 1, // fragments of FragmentSizeBytes
};

struct ForensicImagingOptions
{
    quint8 OutputFormat = ForensicImageDd;
    quint8 CompressionLevel = 0; // deflate level of E01 images: 0, 1, 5 or 9
    quint8 SplitMode = ForensicSplitNone;
    quint8 HashCode = 0;         // HashAlgorithmCode of the "Image Hash"
    quint8 VerifyAfterCreation = 0;
    QString CaseName;            // base name of the case files
    QString DestinationFolder;
    QString CaseNumber;
    QString EvidenceNumber;
    QString ExaminerName;
    QString UniqueDescription;
    QString CaseNotes;
    qint64 FragmentSizeBytes = 0; // with SplitMode fragments
    // The evidence range in the evidence's own sectors: FirstSector up to
    // LastSector - 1.
    qint64 FirstSector = 0;
    qint64 LastSector = 0;
};

// The one record of the case being set up; CreateForensicImagingOptions
// empties it when the options page is entered, and it is current until
// ReleaseForensicImagingOptions (the options page's Back) empties it again.
ForensicImagingOptions &CurrentImagingOptions();
void CreateForensicImagingOptions();
void ReleaseForensicImagingOptions();
bool HasCurrentImagingOptions();
