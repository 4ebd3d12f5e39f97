/*
 * Builds the texts that go around the records: the default file name, the summary and the ordered
 * placeholder pairs for the tail template. FileListPlaceholders makes the basic list;
 * HashListPlaceholders runs through that list and keeps, changes, drops or adds pairs. The title
 * and the hash names depend on the edition code and algorithm list in gApp at the time of the
 * call.
 */
#include "ui/results/ExportPlaceholders.h"

#include "core/GlobalApp.h"
#include "core/HashAlgorithmTable.h"
#include "core/SizeOfDrive.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("ScanResultPageWdgt", text);
}

} // namespace

QString ExportDefaultName(const QDateTime &now)
{
    QString name = Tr("Vorlith-") + now.date().toString(Qt::TextDate) + QLatin1Char(' ')
                   + now.time().toString(Qt::TextDate);
    // The time text contains colons, which Windows does not allow in file names: 14:05:09 becomes
    // 14-05-09.
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

QString ExportSummaryText(quint64 files, int folders, quint64 bytes, bool korean)
{
    const QString size = SizeOfDrive(qint64(bytes));
    // Korean puts each count after its noun, so this word order cannot come from translating the
    // pieces of the other sentence.
    if (korean)
        return Tr("Found file") + QLatin1Char(' ') + QString::number(files) + QStringLiteral(", ") + Tr("folder")
               + QLatin1Char(' ') + QString::number(folders) + QStringLiteral(", ") + Tr("capacity")
               + QLatin1Char(' ') + size;
    // With 3 files in 2 folders the untranslated text is "3 files found in 2 folders. ", a line
    // break, then the size and "of data recoverable."
    return QString::number(files) + QLatin1Char(' ') + Tr("files found in") + QLatin1Char(' ')
           + QString::number(folders) + QLatin1Char(' ') + Tr("folders") + QStringLiteral(". ") + QLatin1Char('\n')
           + size + QLatin1Char(' ') + Tr("of data recoverable.");
}

QString FileListTitle(quint8 editionCode)
{
    if (editionCode == 6)
        return Tr("Corvanta File List");
    if (editionCode == 7)
        return Tr("Tessarch File List");
    return Tr("Data Recovery File List");
}

PlaceholderList FileListPlaceholders(const QString &summary, const QString &supportLink, const QDateTime &now)
{
    // HashListPlaceholders finds some of these pairs by their exact key, so a key changed here
    // must be changed there as well.
    return {
        {QStringLiteral("######File Name######"), Tr("File Name")},
        {QStringLiteral("######Folder######"), Tr("Folder")},
        {QStringLiteral("######Size######"), Tr("Size")},
        {QStringLiteral("######Type######"), Tr("Type")},
        {QStringLiteral("######Creation Date######"), Tr("Date Created")},
        {QStringLiteral("######Modification Date######"), Tr("Date Modified")},
        {QStringLiteral("######Search:######"), Tr("Search:")},
        {QStringLiteral("####_FILE_FOLDER_PATH####"), FileListTitle(gApp.EditionCode)},
        {QStringLiteral("Generated M/DA/YYYY H:MM AM by"),
         Tr("Generated on: ") + now.date().toString(Qt::TextDate) + QLatin1Char(' ')
             + now.time().toString(Qt::TextDate) + QStringLiteral(" by")},
        {QStringLiteral("#####Total_NUMBERS_OF_FILE_AND_FOLDER_IN_DRIVE#####"), summary},
        {QStringLiteral("###HTTPSUPPORT###"), QStringLiteral("https://") + supportLink},
        {QStringLiteral("###SUPPORTLINK###"), supportLink},
    };
}

PlaceholderList HashListPlaceholders(const QString &summary, const QDateTime &now)
{
    PlaceholderList list = FileListPlaceholders(summary, QString(), now);
    PlaceholderList out;
    for (const auto &p : qAsConst(list)) {
        if (p.first == QLatin1String("####_FILE_FOLDER_PATH####")) {
            out << qMakePair(p.first, Tr("File List with Hash Values"));
        } else if (p.first == QLatin1String("###HTTPSUPPORT###")) {
            // Here the placeholder takes a name instead of a link. For other edition codes no pair
            // is added, and the replacement leaves this placeholder as the template has it.
            if (gApp.EditionCode == 7)
                out << qMakePair(p.first, Tr("Tessarch"));
            else if (gApp.EditionCode == 6)
                out << qMakePair(p.first, Tr("Corvanta"));
        } else if (p.first == QLatin1String("###SUPPORTLINK###")) {
            // The pair is kept with an empty text so that the placeholder disappears from the
            // page; without the pair it would stay visible.
            out << qMakePair(p.first, QString());
        } else {
            out << p;
        }
        // The hash column names follow the modification date pair. One chosen algorithm adds Hash1
        // only, a third or later one adds nothing, and scanning with hashes switched on but an
        // empty list adds neither.
        if (p.first == QLatin1String("######Modification Date######")
            && (gApp.HashDuringScanningOn || !gApp.HashAlgorithmList.isEmpty())) {
            const QList<quint8> &codes = gApp.HashAlgorithmList;
            const QString first = codes.size() > 0 ? HashDisplayName(codes[0]) : QString();
            const QString second = codes.size() > 1 ? HashDisplayName(codes[1]) : QString();
            if (!first.isEmpty())
                out << qMakePair(QStringLiteral("######Hash1######"), first);
            if (!second.isEmpty())
                out << qMakePair(QStringLiteral("######Hash2######"), second);
        }
    }
    return out;
}
