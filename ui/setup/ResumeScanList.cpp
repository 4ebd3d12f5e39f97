// The resume page's list: the saved scans of the user store's two arrays,
// the checks a scan-information file passes to be listed, and Add, Remove
// and the choice of an entry. Each file is read once per check, at most its
// first 3584 bytes.
#include "ui/setup/ResumeZozozudiWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "saving/ScanInfoFormat.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/SetupPageFrame.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidgetItem>

namespace {

constexpr int kHeaderBytes = 2560;
constexpr int kReadBytes = kHeaderBytes + 1024;
constexpr int kKindAtHeader = 1358;
constexpr int kSourceDriveKind = 621; // DriveKind of the saved source, in the source block
constexpr quint8 kKindScan = 11;
constexpr quint8 kKindLostVolume = 12;
constexpr int kTypeLostVolume = 6;
constexpr int kTypeScan = 7;
enum Column { ColName = 0, ColDate = 1, ColSize = 2, ColType = 3, ColPath = 4, ColVolume = 5, ColFolder = 6 };

// The first header and source block, whole; empty when the file cannot be
// read that far.
QByteArray ReadFirstBlocks(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(kReadBytes);
    return bytes.size() == kReadBytes ? bytes : QByteArray();
}

quint8 HeaderKind(const QString &path)
{
    const QByteArray bytes = ReadFirstBlocks(path);
    return bytes.isEmpty() ? 0 : quint8(bytes[kKindAtHeader]);
}

// UTF-16 text of a field of `units` units, up to its first zero, at most 255.
QString FieldText(const QByteArray &block, int offset, int units)
{
    QString text;
    for (int i = 0; i < qMin(units, 255) && offset + 2 * i + 1 < block.size(); ++i) {
        const ushort unit = ushort(quint8(block[offset + 2 * i]) | (quint8(block[offset + 2 * i + 1]) << 8));
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

QString ThemePicture(const QString &name)
{
    switch (gApp.Theme) {
    case ThemeLight: return QStringLiteral(":/images/Res/Light/") + name;
    case ThemeVibrant: return QStringLiteral(":/images/Res/Rainbow/") + name;
    default: return QStringLiteral(":/images/Res/Dark/") + name;
    }
}

} // namespace

bool ResumeZozozudiWdgt::CheckScanFileProduct(const QString &path)
{
    return !ReadFirstBlocks(path).isEmpty() && CheckScanInfoProduct(path, gApp.Product);
}

bool ResumeZozozudiWdgt::CheckScanFileVersion(const QString &path)
{
    return !ReadFirstBlocks(path).isEmpty() && CheckScanInfoVersion(path, gApp.Product);
}

bool ResumeZozozudiWdgt::IsSavedScanFile(const QString &path)
{
    return HeaderKind(path) == kKindScan;
}

bool ResumeZozozudiWdgt::IsLostVolumeScanFile(const QString &path)
{
    return HeaderKind(path) == kKindLostVolume;
}

void ResumeZozozudiWdgt::ReadSavedScanInfo(const QString &path)
{
    const QByteArray bytes = ReadFirstBlocks(path);
    if (bytes.isEmpty())
        return;
    const QByteArray block = bytes.mid(kHeaderBytes);
    if (quint8(block[ScanInfoSourceBlockOffset::Mark]) != kKindScan)
        return;
    m_volumeText = FieldText(block, ScanInfoSourceBlockOffset::SourceText, 260);
    m_dateText = FieldText(block, ScanInfoSourceBlockOffset::DateText, 32);
}

void ResumeZozozudiWdgt::ReadLostVolumeScanInfo(const QString &path)
{
    const QByteArray bytes = ReadFirstBlocks(path);
    if (bytes.isEmpty())
        return;
    const QByteArray block = bytes.mid(kHeaderBytes);
    if (quint8(block[ScanInfoSourceBlockOffset::Mark]) != kKindLostVolume)
        return;
    m_volumeText.clear();
    const QString source = FieldText(block, ScanInfoSourceBlockOffset::SourceText, 260);
    switch (quint8(block[kSourceDriveKind])) {
    case 0:
    case 4:
        m_volumeText = source;
        break;
    case 6:
    case 9:
        m_volumeText = QFileInfo(source).fileName();
        break;
    default:
        break;
    }
    m_dateText = FieldText(block, ScanInfoSourceBlockOffset::DateText, 32);
}

QTreeWidgetItem *ResumeZozozudiWdgt::AddEntry(const QString &path, int type)
{
    const QFileInfo info(path);
    auto *item = new QTreeWidgetItem(m_pScanList);
    const QString gap = QStringLiteral("   ");
    item->setText(ColName, info.fileName());
    item->setToolTip(ColName, info.fileName());
    item->setIcon(ColName, QIcon(ThemePicture(QStringLiteral("img_LoadScan.png"))));
    item->setText(ColDate, gap + m_dateText);
    item->setText(ColSize, gap + SizeOfDrive(info.size()) + QLatin1Char(' '));
    item->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(ColType, QString::number(type));
    item->setText(ColPath, path);
    item->setText(ColVolume, gap + m_volumeText);
    item->setToolTip(ColVolume, gap + m_volumeText);
    item->setText(ColFolder, gap + info.absolutePath());
    for (int column = 0; column < 7; ++column) {
        item->setSizeHint(column, QSize(32, 32));
        item->setFont(column, QFont(QStringLiteral("Roboto"), 10));
    }
    return item;
}

void ResumeZozozudiWdgt::FillSavedScanList()
{
    m_pScanList->clear();
    m_listedPaths.clear();
    m_pScanList->setIconSize(QSize(26, 26));
    std::unique_ptr<platform::SettingsStore> store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    QTreeWidgetItem *first = nullptr;
    int firstType = 0;
    struct Source
    {
        const char *array;
        int type;
        bool (*isKind)(const QString &);
        void (ResumeZozozudiWdgt::*read)(const QString &);
    };
    const Source sources[] = {
        {"LostVolumeSaveScan", kTypeLostVolume, &IsLostVolumeScanFile, &ResumeZozozudiWdgt::ReadLostVolumeScanInfo},
        {"SaveScanInformation", kTypeScan, &IsSavedScanFile, &ResumeZozozudiWdgt::ReadSavedScanInfo}};
    for (const Source &source : sources) {
        m_listedPaths.clear();
        const QStringList paths = store ? ReadRecentScanInfo(*store, QLatin1String(source.array)) : QStringList();
        for (const QString &path : paths) {
            if (IsFileListed(path) || !QFileInfo(path).isFile() || !CheckScanFileProduct(path)
                || !CheckScanFileVersion(path) || !source.isKind(path))
                continue;
            (this->*source.read)(path);
            QTreeWidgetItem *item = AddEntry(path, source.type);
            m_listedPaths << path;
            if (!first) {
                first = item;
                firstType = source.type;
            }
        }
    }
    if (first) {
        m_pScanList->setCurrentItem(first);
        first->setSelected(true);
        m_selectedPath = first->text(ColPath);
        m_selectedType = firstType;
        if (!m_resumeThread.isRunning())
            m_pRemoveButton->setEnabled(true);
    }
}

void ResumeZozozudiWdgt::LoadSavedScanList()
{
    FillSavedScanList();
}

void ResumeZozozudiWdgt::ResetPageState()
{
    m_pAddButton->setEnabled(true);
    m_pRemoveButton->setEnabled(true);
    m_pBusyLabel->clear();
    m_pStatusLabel->clear();
    m_pScanList->setSelectionMode(QAbstractItemView::SingleSelection);
    if (!m_resumePending && !m_resumeThread.isRunning())
        FillSavedScanList();
}

bool ResumeZozozudiWdgt::AlreadyAdded(const QString &strImageFileName) const
{
    for (int i = 0; i < m_pScanList->topLevelItemCount(); ++i)
        if (m_pScanList->topLevelItem(i)->text(ColPath) == strImageFileName)
            return true;
    return false;
}

void ResumeZozozudiWdgt::OnAdd()
{
    if (m_resumeThread.isRunning())
        return;
    QString path;
    if (AddFileAnswer) {
        path = AddFileAnswer();
    } else if (ActiveLanguage() == LanguageEN) {
        QFileDialog system(nullptr, tr("Open File"), QDir::homePath());
        system.setAcceptMode(QFileDialog::AcceptOpen);
        system.setFileMode(QFileDialog::ExistingFile);
        path = RunSystemFileDialog(system);
    } else {
        QFileDialog dialog(nullptr, tr("Open File"), QDir::rootPath());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        ApplyThemedFileDialogLook(dialog);
        if (dialog.exec() == QDialog::Accepted)
            path = dialog.selectedFiles().value(0);
    }
    RaiseVisibleTopWindows();
    if (path.isEmpty() || AlreadyAdded(path))
        return;
    m_pScanList->clearSelection();
    if (path.endsWith(QLatin1String(".img"), Qt::CaseInsensitive))
        return;
    if (!CheckScanFileProduct(path)) {
        OnNotValidFile();
        return;
    }
    if (!CheckScanFileVersion(path)) {
        ShowIncompatibleScanMessage();
        return;
    }
    QTreeWidgetItem *item = nullptr;
    int type = 0;
    if (IsLostVolumeScanFile(path)) {
        ReadLostVolumeScanInfo(path);
        type = kTypeLostVolume;
    } else if (IsSavedScanFile(path)) {
        ReadSavedScanInfo(path);
        type = kTypeScan;
    } else {
        return;
    }
    item = AddEntry(path, type);
    m_pScanList->setCurrentItem(item);
    item->setSelected(true);
    m_selectedPath = path;
    m_selectedType = type;
    OnSaveScanClicked(item, 0);
}

void ResumeZozozudiWdgt::OnSaveScanClicked(QTreeWidgetItem *item, int)
{
    if (m_resumeThread.isRunning() || !item)
        return;
    m_selectedPath = item->text(ColPath);
    m_selectedType = item->text(ColType).toInt();
    m_pRemoveButton->setEnabled(true);
}

void ResumeZozozudiWdgt::OnItemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (m_resumeThread.isRunning() || !item)
        return;
    m_selectedPath = item->text(ColPath);
    m_selectedType = item->text(ColType).toInt();
    if (m_selectedType == kTypeLostVolume || m_selectedType == kTypeScan) {
        OnSaveScanClicked(item, 0);
        OnContinue();
    }
}

void ResumeZozozudiWdgt::OnRemove()
{
    if (m_resumeThread.isRunning())
        return;
    for (int i = 0; i < m_pScanList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_pScanList->topLevelItem(i);
        if (item->isSelected()) {
            delete item;
            break;
        }
    }
    const QList<QTreeWidgetItem *> selected = m_pScanList->selectedItems();
    if (!selected.isEmpty()) {
        OnSaveScanClicked(selected.first(), 0);
    } else {
        // Nothing chosen any more: a later Continue must not resume the
        // entry just removed.
        m_selectedPath.clear();
        m_selectedType = 0;
    }
}

void ResumeZozozudiWdgt::OnNotValidFile()
{
    const QString text = tr("It is not a valid scan file.") + QLatin1Char('\n')
                         + (gApp.Product == ProductPhotoRecovery
                                ? tr("Please select a valid scan file that is created by Lumarine.")
                                : tr("Please select a valid scan file that is created by Salvorix."));
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid Saved Scan"), text, 2,
                             MainWindowWidget() ? MainWindowWidget()->geometry() : geometry(), this);
}

void ResumeZozozudiWdgt::OnDefault()
{
    if (m_resumeThread.isRunning())
        return;
    FillSavedScanList();
}
