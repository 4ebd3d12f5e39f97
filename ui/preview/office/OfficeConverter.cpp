/*
 * Recognises office documents by extension and turns them into PDF files beside the original by
 * running LibreOffice. One table drives it all: TypeOf finds the row for a path, and the kind, the
 * import filter and CheckFile's verdict follow from that row. ConvertOfficeDocument checks the
 * document, clears the old PDF, runs the converter and then judges success by the limits and the
 * file on disk.
 */
#include "ui/preview/office/OfficeConverter.h"

#include "platform/Platform.h"
#include "platform/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

struct OfficeType
{
    // Without the dot; TypeOf compares it ignoring case.
    const char *extension;
    OfficeFileKind kind;
    // Handed to LibreOffice word for word after --infilter=, so it must be spelled exactly as
    // LibreOffice names the filter.
    const char *filter;
};

// The Word, Excel and PowerPoint lists with LibreOffice's import filter of
// each extension. Templates and macro-enabled files are read by the filter
// of their family.
const OfficeType kOfficeTypes[] = {
    {"DOC", FILE_TYPE_Word, "MS Word 97"},
    {"DOCX", FILE_TYPE_Word, "MS Word 2007 XML"},
    {"DOCM", FILE_TYPE_Word, "MS Word 2007 XML VBA"},
    {"DOTX", FILE_TYPE_Word, "MS Word 2007 XML Template"},
    {"DOTM", FILE_TYPE_Word, "MS Word 2007 XML Template"},
    {"DOT", FILE_TYPE_Word, "MS Word 97 Vorlage"},
    {"ODT", FILE_TYPE_Word, "writer8"},
    {"XLS", FILE_TYPE_Excel, "MS Excel 97"},
    {"XLSX", FILE_TYPE_Excel, "Calc MS Excel 2007 XML"},
    {"ODS", FILE_TYPE_Excel, "calc8"},
    {"XLT", FILE_TYPE_Excel, "MS Excel 97 Vorlage/Template"},
    {"XLTX", FILE_TYPE_Excel, "Calc MS Excel 2007 XML Template"},
    {"XLSM", FILE_TYPE_Excel, "Calc MS Excel 2007 VBA XML"},
    {"XLSB", FILE_TYPE_Excel, "Calc MS Excel 2007 Binary"},
    {"XLTM", FILE_TYPE_Excel, "Calc MS Excel 2007 XML Template"},
    {"XLA", FILE_TYPE_Excel, "MS Excel 97"},
    {"XLAM", FILE_TYPE_Excel, "Calc MS Excel 2007 VBA XML"},
    {"PPT", FILE_TYPE_PowerPoint, "MS PowerPoint 97"},
    {"PPTX", FILE_TYPE_PowerPoint, "Impress MS PowerPoint 2007 XML"},
    {"PPTM", FILE_TYPE_PowerPoint, "Impress MS PowerPoint 2007 XML VBA"},
    {"POTX", FILE_TYPE_PowerPoint, "Impress MS PowerPoint 2007 XML Template"},
    {"POTM", FILE_TYPE_PowerPoint, "Impress MS PowerPoint 2007 XML Template"},
    {"POT", FILE_TYPE_PowerPoint, "MS PowerPoint 97 Vorlage"},
    {"PPSX", FILE_TYPE_PowerPoint, "Impress MS PowerPoint 2007 XML AutoPlay"},
    {"PPS", FILE_TYPE_PowerPoint, "MS PowerPoint 97 AutoPlay"},
    {"ODP", FILE_TYPE_PowerPoint, "impress8"},
};

const OfficeType *TypeOf(const QString &path)
{
    // The folder part is dropped first, so "/old.doc/readme" has no extension. The pointer
    // returned below leads into the static table and stays valid; null means no dot or an unknown
    // extension.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    const QString extension = name.mid(dot + 1);
    for (const OfficeType &type : kOfficeTypes)
        if (extension.compare(QLatin1String(type.extension), Qt::CaseInsensitive) == 0)
            return &type;
    return nullptr;
}

} // namespace

OfficeFileKind OfficeFileType(const QString &path)
{
    const OfficeType *type = TypeOf(path);
    return type ? type->kind : FILE_TYPE_NotOffice;
}

QString OfficeImportFilter(const QString &path)
{
    const OfficeType *type = TypeOf(path);
    return type ? QString::fromLatin1(type->filter) : QString();
}

OfficeCheckResult CheckFile(const QString &path)
{
    // The extension is judged before the disk is touched, so a missing "a.txt" is reported as no
    // office file. A folder named "a.doc" fails isFile() and counts as not existing.
    if (!TypeOf(path))
        return CHECKFILE_NotMSOFile;
    return QFileInfo(path).isFile() ? CHECKFILE_OK : CHECKFILE_FileDoesNotExist;
}

QString PathOfPDF(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "/tmp/a.b.docx" gives "/tmp/a.b.pdf". This must agree with the name LibreOffice chooses in
    // its output folder, because the conversion looks for its result here. "report.doc" and
    // "report.xls" in one folder share a single PDF path.
    return info.absolutePath() + QLatin1Char('/') + (dot < 0 ? name : name.left(dot)) + QLatin1String(".pdf");
}

QString FindOfficeConverter()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

OfficeConversionResult ConvertOfficeDocument(const QString &document, const QString &converter, int timeoutMs)
{
    OfficeConversionResult result;
    result.pdfPath = PathOfPDF(document);
    // pdfPath is already filled in on these early returns, so a caller must go by `converted`, not
    // by a non-empty path. Passing CheckFile also guarantees a row in the table, hence a filter
    // name for the arguments.
    if (converter.isEmpty() || CheckFile(document) != CHECKFILE_OK)
        return result;
    const QString temp = platform::PrivateTempFolder();
    if (temp.isEmpty())
        return result;
    // Done after all refusals, so a document that is not attempted keeps its older PDF, and before
    // the run, as the check afterwards only sees that a file exists.
    QFile::remove(result.pdfPath);
    const QFileInfo info(document);
    // LibreOffice expects its profile location as a URL, not a path; encoding turns a space in the
    // folder's name into %20.
    const QString profile = QUrl::fromLocalFile(temp + QStringLiteral("/office-profile")).toString(QUrl::FullyEncoded);
    // The output folder is the document's own, to match PathOfPDF. The document is given by its
    // absolute path, so a file name starting with "-" is not read as an option.
    const QStringList arguments{
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("-env:UserInstallation=") + profile,
        QStringLiteral("--infilter=") + OfficeImportFilter(document),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf"),
        QStringLiteral("--outdir"),
        info.absolutePath(),
        info.absoluteFilePath(),
    };
    platform::ProcessOptions options;
    options.timeoutMs = timeoutMs;
    options.workingDirectory = info.absolutePath();
    options.ownProcessGroup = true;
    // Set before the run, so it stays true even when the program fails to start; `converted` and
    // `run` tell the outcome.
    result.attempted = true;
    result.run = platform::Processes().Run(converter, arguments, options);
    // A converter ended at the time limit may have left half a file.
    result.converted = !result.run.timedOut && !result.run.stopped && QFileInfo(result.pdfPath).isFile();
    // After a failed run no partial PDF is left for a later reader to take as finished; removing a
    // file that never appeared does nothing.
    if (!result.converted)
        QFile::remove(result.pdfPath);
    return result;
}
