#include "core/GlobalApp.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr double kKiB = 1024.0;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr double kTiB = 1024.0 * 1024.0 * 1024.0 * 1024.0;

QString Tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// Eight significant digits, then cut (not rounded) after the second decimal.
// Near 10^8 units and above, eight significant digits need an exponent; those
// values (only a damaged size field reaches them) are written as whole units.
QString NumberText(double value)
{
    QString text = QStringLiteral("%1").arg(value, 0, 'g', 8);
    if (text.contains(QLatin1Char('e')))
        return QString::number(std::floor(value), 'f', 0);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text.truncate(point + 3);
    return text;
}

QString SizeText(double bytes, bool withTerabytes)
{
    if (withTerabytes && bytes >= kTiB)
        return NumberText(bytes / kTiB) + Tr(" TB");
    if (bytes >= kGiB)
        return NumberText(bytes / kGiB) + Tr(" GB");
    if (bytes >= kMiB)
        return NumberText(bytes / kMiB) + Tr(" MB");
    return NumberText(bytes / kKiB) + Tr(" KB");
}

} // namespace

QString GlobalApp::FormatSize(quint64 bytes)
{
    return SizeText(static_cast<double>(bytes), false);
}

QString GlobalApp::FormatSizeWithTerabytes(qint64 bytes)
{
    return SizeText(static_cast<double>(bytes), true);
}

QString GlobalApp::FormatTotalFoundText(quint64 totalBytes, quint32 fileCount, quint32 folderCount)
{
    return Tr("Total ") + FormatSize(totalBytes) + Tr(" in ") + QString::number(fileCount)
        + Tr(" Files") + Tr(" in ") + QString::number(folderCount) + Tr(" Folders");
}

QString SizeOfDrive(qint64 size)
{
    // Powers of 1024 chosen by integer division (toward zero, so negative
    // counts take the same unit as their magnitude), eight significant
    // digits, then cut after the second decimal.
    double value = double(size) * (1.0 / kKiB);
    const char *unit = " KB";
    if (size / (qint64(1) << 40) != 0) {
        value = double(size) * (1.0 / kTiB);
        unit = " TB";
    } else if (size / (qint64(1) << 30) != 0) {
        value = double(size) * (1.0 / kGiB);
        unit = " GB";
    } else if (size / (qint64(1) << 20) != 0) {
        value = double(size) * (1.0 / kMiB);
        unit = " MB";
    }
    QString text = QStringLiteral("%1 ").arg(value, 0, 'g', 8);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text.truncate(point + 3);
    return text + Tr(unit);
}
