// Office documents (Word, Excel, PowerPoint and OpenDocument types) turned
// into PDF files for the document preview by LibreOffice running headless.
//
// The converter takes a document only when its last extension is one of the
// Word, Excel or PowerPoint types below (CheckFile). It runs as an argument
// list through the platform's process runner, with a time limit, its input
// closed, in a process group of its own and with a profile folder inside the
// private temporary folder, so that a LibreOffice the user has open is never
// touched. Each document is imported with the filter of its extension: a
// file that is not what its name says then fails as it would in the Office
// programs, instead of being read as plain text.
//
// LibreOffice's exit code says nothing (it is 0 also when the document could
// not be loaded): a conversion counts only when the PDF is there.
#pragma once

#include "platform/ProcessRunner.h"

#include <QString>

// The wait for one conversion; a converter still running then is ended.
constexpr int OfficeConversionTimeout = 30000;

enum OfficeCheckResult {
    CHECKFILE_OK = 0,
    CHECKFILE_FileDoesNotExist = 1,
    CHECKFILE_NotMSOFile = 2,
};

enum OfficeFileKind {
    FILE_TYPE_NotOffice = 0,
    FILE_TYPE_Word = 1,
    FILE_TYPE_Excel = 2,
    FILE_TYPE_PowerPoint = 3,
};

// By the text after the last '.' of the file name, case ignored.
OfficeFileKind OfficeFileType(const QString &path);
// LibreOffice's import filter for that extension; empty for other names.
QString OfficeImportFilter(const QString &path);
// CHECKFILE_NotMSOFile for another extension, else CHECKFILE_OK when the
// file exists, else CHECKFILE_FileDoesNotExist.
OfficeCheckResult CheckFile(const QString &path);
// The PDF a conversion writes: the document's absolute folder, its file name
// up to the last '.' (the whole name without one), then ".pdf".
QString PathOfPDF(const QString &path);

// The converter program found on the search path ("soffice"); empty when
// LibreOffice is not installed.
QString FindOfficeConverter();

struct OfficeConversionResult
{
    bool attempted = false; // the converter was started for the document
    bool converted = false; // the PDF is there (a converter ended at the limit never counts)
    QString pdfPath;        // PathOfPDF of the document
    platform::ProcessResult run;
};

// One conversion of `document` by `converter` (FindOfficeConverter's
// program), waiting at most `timeoutMs`. A file CheckFile refuses is not
// handed to the converter. An older file where the PDF is to appear is
// removed first, so that only this conversion's output counts. Blocks the
// calling thread; the runner is the platform's.
OfficeConversionResult ConvertOfficeDocument(const QString &document, const QString &converter,
                                             int timeoutMs = OfficeConversionTimeout);
