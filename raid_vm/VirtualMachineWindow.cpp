#include "raid_vm/VirtualMachineWindow.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "raid_vm/FindInfoDialog.h"
#include "raid_vm/SourcePageLook.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "raid_vm/VirtualSourceClose.h"
#include "raid_vm/engine/VmImageType.h"
#include "saving/SaveDestination.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ImageFileList.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ListPagePresses.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/PageShell.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/setup/SetupPageFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace {

enum Column { ColumnName = 0, ColumnId, ColumnSize, ColumnPath, ColumnType, ColumnLocation, ColumnCount };

using source_page::Scaled;
using source_page::SetGrey;

QFont Roboto(int points, bool bold = false)
{
    return QFont(QStringLiteral("Roboto"), points, bold ? QFont::Bold : QFont::Normal);
}

QRect MainWindowArea()
{
    return gApp.MainWnd ? static_cast<QWidget *>(gApp.MainWnd)->geometry() : QRect();
}

CustomScanWidget *Bar()
{
    return gApp.MainWnd ? gApp.MainWnd->ScanBar : nullptr;
}

CustomZozozudiOptionWidget *OptionMenu()
{
    return gApp.MainWnd ? gApp.MainWnd->OptionMenu : nullptr;
}

// The platform's file dialog in English, Qt's own in the other languages
// so that its texts follow the translation; the home folder to start in.
QString AskImageFile(QWidget *)
{
    return AskOpenFileName(VirtualMachineWindow::tr("Open File"), QStringLiteral("VM Images(*.vmdk *.vdi *.vhd *.vhdx *.qcow2 *.qcow)"),
                           QDir::homePath(), QDir::homePath());
}

} // namespace

VirtualMachineWindow::VirtualMachineWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VirtualMachineWidget"));
    m_askImageFile = AskImageFile;
    m_runFindDialog = [](QDialog &dialog) { return dialog.exec(); };
    BuildPageLayout();
    ConnectSignals();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

VirtualMachineWindow::~VirtualMachineWindow()
{
    // A search in progress ends with the page: asked to stop, awaited.
    if (m_thread.isRunning()) {
        gApp.ScanStopRequested = 1;
        m_thread.wait();
    }
}

QPushButton *VirtualMachineWindow::AddButton() const
{
    return m_pAddButton;
}

QPushButton *VirtualMachineWindow::RemoveButton() const
{
    return m_pRemoveButton;
}

QPushButton *VirtualMachineWindow::FindImagesButton() const
{
    return m_pFindButton;
}

void VirtualMachineWindow::BuildPageLayout()
{
    m_pMaximizedSpacer = CreateMaximizedSpacer(this);
    m_pMaximizedSpacer->setFixedHeight(Scaled(1));

    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setObjectName(QStringLiteral("VirtualMachineTitle"));
    m_pTitleLabel->setFont(Roboto(16));
    m_pTitleLabel->setFixedHeight(Scaled(30));
    m_pTitleLabel->setAlignment(Qt::AlignCenter);

    m_pDescriptionLabel = new QLabel(this);
    m_pDescriptionLabel->setFont(Roboto(10));
    m_pDescriptionLabel->setWordWrap(true);
    m_pDescriptionLabel->setFixedHeight(Scaled(30));

    m_pImageList = CreateImageFileList(this, &m_pListHeader, ColumnCount, {ColumnId, ColumnLocation},
                                       {{ColumnName, 290}, {ColumnSize, 100}, {ColumnPath, 200}, {ColumnType, 120}});
    m_pImageList->setObjectName(QStringLiteral("VmImageList"));
    m_pImageList->setRootIsDecorated(false);
    if (QTreeWidgetItem *header = m_pImageList->headerItem()) {
        for (int column = 0; column < ColumnCount; ++column)
            header->setForeground(column, QBrush(Qt::white));
    }

    m_pAddButton = new MyButton(this);
    m_pAddButton->setObjectName(QStringLiteral("AddImageButton"));
    m_pRemoveButton = new MyOverrideButton(this);
    m_pRemoveButton->setObjectName(QStringLiteral("RemoveImageButton"));
    QHBoxLayout *buttons = CreateAddRemoveRow(m_pAddButton, m_pRemoveButton);

    m_pSelectedFolderLabel = new QLabel(this);
    m_pSelectedFolderLabel->setObjectName(QStringLiteral("SelectedFolderLabel"));
    m_pSearchingInLabel = new QLabel(this);
    m_pSearchingInLabel->setObjectName(QStringLiteral("SearchingInLabel"));
    for (QLabel *line : {m_pSelectedFolderLabel, m_pSearchingInLabel}) {
        line->setFont(Roboto(10));
        line->setTextFormat(Qt::PlainText);
        line->hide();
    }

    m_pFindButton = new CustomVMFindButton(this);
    m_pFindButton->setObjectName(QStringLiteral("FindVMImageButton"));
    m_pFindButton->m_pTextLabel->setFont(Roboto(10));
    m_pFindButton->setStyleSheet(QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius: 1px;}"));
    SetFindButtonSize();

    int row = 0;
    QGridLayout *content = CreateImageFileColumn(m_pTitleLabel, m_pDescriptionLabel, 30, m_pImageList, buttons, &row);
    content->setRowMinimumHeight(row++, Scaled(20));
    content->addWidget(m_pSelectedFolderLabel, row++, 0);
    content->setRowMinimumHeight(row++, Scaled(10));
    content->addWidget(m_pSearchingInLabel, row++, 0);
    content->setRowMinimumHeight(row++, Scaled(80));
    content->addWidget(m_pFindButton, row++, 0, Qt::AlignLeft);
    content->setRowMinimumHeight(row++, Scaled(40));

    PlaceSourcePageContent(this, m_pMaximizedSpacer, content);
    RetranslatePage();
    SetThemePalette();
    SetThemeButtonStyle();
    SetThemeListStyle();
    SetThemeIcons();
}

void VirtualMachineWindow::ConnectSignals()
{
    connect(m_pRemoveButton, &QPushButton::clicked, this, &VirtualMachineWindow::OnRemove);
    connect(m_pAddButton, &QPushButton::clicked, this, &VirtualMachineWindow::OnAdd);
    if (CustomScanWidget *bar = Bar()) {
        connect(bar->StopButtonOnOther, &QPushButton::clicked, this, &VirtualMachineWindow::OnStop);
        if (auto *stop = qobject_cast<MyButton *>(bar->StopButtonOnOther))
            connect(stop, &MyButton::MousePressed, this, [] { RaiseVisibleTopWindows(); });
    }
    connect(&m_thread, &FindVMThread::ProcessStart, this, &VirtualMachineWindow::OnProcessStart, Qt::QueuedConnection);
    connect(&m_thread, &FindVMThread::ProcessFinish, this, &VirtualMachineWindow::OnProcessFinish, Qt::QueuedConnection);
    connect(&m_thread, &FindVMThread::SearchFilePath, this, &VirtualMachineWindow::OnSearchPath, Qt::QueuedConnection);
    connect(&m_thread, &FindVMThread::FoundVMImagePath, this, &VirtualMachineWindow::OnVMImageFound,
            Qt::QueuedConnection);
    connect(m_pFindButton, &CustomVMFindButton::OnItemClicked, this, &VirtualMachineWindow::OnFindVirtualImages);
    connect(m_pAddButton, &MyButton::MousePressed, this, [] { RaiseVisibleTopWindows(); });
    connect(m_pRemoveButton, &MyButton::MousePressed, this, [] { RaiseVisibleTopWindows(); });
    connect(m_pFindButton, &CustomVMFindButton::MousePressed, this, [] { RaiseVisibleTopWindows(); });
    ConnectListPresses(this, m_pListHeader, m_pImageList);
    connect(m_pImageList, &QTreeWidget::itemClicked, this, &VirtualMachineWindow::OnImageClicked);
}

void VirtualMachineWindow::RetranslatePage()
{
    m_pTitleLabel->setText(tr("Virtual Machine Recovery"));
    m_pDescriptionLabel->setText(tr("Select the virtual machine image (VMDK, VDI, VHD, VHDX, QCOW2) to recover data."));
    m_pAddButton->setToolTip(tr("Add an image to the list"));
    m_pRemoveButton->setToolTip(tr("Remove an image from the list"));
    m_pFindButton->m_pTextLabel->setText(tr("Find VM Image"));
    if (QTreeWidgetItem *header = m_pImageList->headerItem()) {
        header->setText(ColumnName, QStringLiteral("       ") + tr("Name"));
        header->setText(ColumnId, QStringLiteral("ID"));
        header->setText(ColumnSize, QStringLiteral("    ") + tr("Size"));
        header->setText(ColumnPath, QStringLiteral("    ") + tr("Path"));
        header->setText(ColumnType, QStringLiteral("    ") + tr("Type"));
        header->setText(ColumnLocation, QStringLiteral("ImageLocation"));
    }
}

void VirtualMachineWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslatePage();
        SetFindButtonSize();
    }
    QWidget::changeEvent(event);
}

void VirtualMachineWindow::SetFindButtonSize()
{
    const int language = ActiveLanguage();
    const int width = language == LanguageFR || language == LanguageIT ? 280 : 200;
    m_pFindButton->setFixedSize(Scaled(width), Scaled(30));
}

// --- Looks ----------------------------------------------------------------------------------

void VirtualMachineWindow::SetThemePalette()
{
    const bool light = gApp.Theme == ThemeLight;
    SetGrey(m_pTitleLabel, light ? 19 : 255);
    for (QLabel *label : {m_pDescriptionLabel, m_pSelectedFolderLabel, m_pSearchingInLabel})
        SetGrey(label, light ? 0 : 255);
}

void VirtualMachineWindow::SetThemeButtonStyle()
{
    const QString folder = ThemePictureFolder();
    const bool light = gApp.Theme == ThemeLight;
    const auto style = [&](const char *normal, const char *hover) {
        return QStringLiteral("QPushButton{background-color: transparent; border: 0px; border-image: url(%1%2);}"
                              "QPushButton:hover, QPushButton:pressed{border-image: url(%1%3);}"
                              "QToolTip{color: #000000; background-color: #FFFFFF;}")
            .arg(folder, QLatin1String(normal), QLatin1String(hover));
    };
    m_pAddButton->setStyleSheet(light ? style("img_Add.png", "img_AddHover.png")
                                      : style("img_Add_VM.png", "img_AddHover_VM.png"));
    m_pRemoveButton->setStyleSheet(light ? style("img_Remove.png", "img_RemoveHover.png")
                                         : style("img_Remove_VM.png", "img_RemoveHover_VM.png"));
}

void VirtualMachineWindow::SetThemeListStyle()
{
    source_page::SetThemeListLook(m_pImageList);
}

void VirtualMachineWindow::SetThemeIcons()
{
    m_pFindButton->m_pIconLabel->setPixmap(QPixmap(ThemePicture(QStringLiteral("img_VMFind.png"))));
    SetGrey(m_pFindButton->m_pTextLabel, gApp.Theme == ThemeLight ? 0 : 255);
}

void VirtualMachineWindow::SetThemeItemIcons()
{
    const QIcon icon(ThemePicture(QStringLiteral("VirtualBigPixmap.png")));
    for (int i = 0; i < m_pImageList->topLevelItemCount(); ++i)
        m_pImageList->topLevelItem(i)->setIcon(ColumnName, icon);
}

// --- The list -------------------------------------------------------------------------------

QString VirtualMachineWindow::FormatImageSize(qint64 bytes)
{
    constexpr qint64 kGiB = qint64(1) << 30;
    constexpr qint64 kMiB = qint64(1) << 20;
    double value = 0;
    QString unit;
    if (bytes / kGiB != 0) {
        value = double(bytes) / double(kGiB);
        unit = tr(" GB");
    } else if (bytes / kMiB != 0) {
        value = double(bytes) / double(kMiB);
        unit = tr(" MB");
    } else {
        value = double(bytes) / 1024.0;
        unit = tr(" KB");
    }
    QString text = QStringLiteral("%1").arg(value, 0, 'g', 8);
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        text.truncate(dot + 3);
    return text + unit;
}

bool VirtualMachineWindow::IsImageListed(const QString &path) const
{
    for (int i = 0; i < m_pImageList->topLevelItemCount(); ++i) {
        if (m_pImageList->topLevelItem(i)->text(ColumnLocation) == path)
            return true;
    }
    return false;
}

QTreeWidgetItem *VirtualMachineWindow::AddImageRow(const QString &path)
{
    const QFileInfo info(path);
    const int type = VmImageTypeOfName(info.fileName());
    auto *row = new QTreeWidgetItem(m_pImageList);
    row->setText(ColumnName, info.fileName());
    row->setIcon(ColumnName, QIcon(ThemePicture(QStringLiteral("VirtualBigPixmap.png"))));
    if (type != VmImageUnknown) {
        row->setText(ColumnId, QString::number(type));
        row->setText(ColumnType, VmImageTypeText(type));
    }
    const qint64 size = info.exists() ? info.size() : 0;
    row->setText(ColumnSize, QStringLiteral("   ") + FormatImageSize(size) + QLatin1Char(' '));
    row->setText(ColumnPath, QStringLiteral("   ") + path);
    row->setText(ColumnLocation, path);
    const QSize hint(Scaled(32), Scaled(32));
    for (int column : {ColumnName, ColumnSize, ColumnPath, ColumnType}) {
        row->setSizeHint(column, hint);
        row->setFont(column, Roboto(10));
    }
    row->setTextAlignment(ColumnSize, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

void VirtualMachineWindow::OnAdd()
{
    const QString path = m_askImageFile ? m_askImageFile(this) : QString();
    RaiseVisibleTopWindows();
    if (path.isEmpty() || IsImageListed(path))
        return;
    m_pImageList->clearSelection();
    m_pImageList->setIconSize(QSize(Scaled(26), Scaled(26)));
    QTreeWidgetItem *row = AddImageRow(path);
    row->setSelected(true);
    m_pRemoveButton->setEnabled(false);
    m_currentPath = path;
    OnImageClicked(row, 0);
}

void VirtualMachineWindow::OnImageClicked(QTreeWidgetItem *row, int)
{
    if (!row)
        return;
    m_currentPath = row->text(ColumnLocation);
    m_currentType = row->text(ColumnId).toInt();
    m_pRemoveButton->setEnabled(false);
    if (m_currentType >= VmImageVmdk && m_currentType <= VmImageVhdx)
        m_pRemoveButton->setEnabled(true);
}

void VirtualMachineWindow::OnRemove()
{
    QTreeWidgetItem *first = nullptr;
    for (int i = 0; i < m_pImageList->topLevelItemCount() && !first; ++i) {
        if (m_pImageList->topLevelItem(i)->isSelected())
            first = m_pImageList->topLevelItem(i);
    }
    if (!first)
        return;
    delete first;
    if (m_pImageList->topLevelItemCount() == 0) {
        m_pRemoveButton->setEnabled(false);
        return;
    }
    const QList<QTreeWidgetItem *> selected = m_pImageList->selectedItems();
    if (!selected.isEmpty())
        OnImageClicked(selected.first(), 0);
}

// --- The search -----------------------------------------------------------------------------

void VirtualMachineWindow::OnFindVirtualImages()
{
    gApp.DialogParent = MainWindowWidget();
    const QRect area = MainWindowArea();
    FindInfoDialog dialog(gApp.GetCurrentPageId(), this);
    CenterWidgetOnRect(&dialog, area);
    const int result = m_runFindDialog(dialog);
    if (result != QDialog::Accepted)
        return;
    if (dialog.CancelButton->isChecked()) {
        RaiseVisibleTopWindows();
        return;
    }
    if (!dialog.FindButton->isChecked())
        return;
    RaiseVisibleTopWindows();
    const QString folder = dialog.PathLineEdit->text().trimmed();
    if (folder.isEmpty()) {
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Select path"), tr("Select a path to search for VM image files."),
                                 1, area, MainWindowWidget());
        return;
    }
    m_pSelectedFolderLabel->setText(tr("Selected folder: ") + folder);
    m_thread.StartSearch(folder);
}

void VirtualMachineWindow::ShowSearchingBar()
{
    CustomScanWidget *bar = Bar();
    if (!bar)
        return;
    bar->SetProgressMode(17, gApp.MainWnd ? gApp.MainWnd->VirtualMachinePageId : 13);
    bar->ProgressFrame->show();
    bar->m_pActionButton->hide();
    bar->show();
    bar->StopButtonOnOther->show();
    bar->StopButtonOnResult->hide();
    bar->PauseButton->hide();
}

void VirtualMachineWindow::SetSearchControlsEnabled(bool enabled)
{
    m_pAddButton->setEnabled(enabled);
    m_pFindButton->setEnabled(enabled);
    if (!enabled)
        m_pRemoveButton->setEnabled(false);
    if (gApp.MainWnd && gApp.MainWnd->AboutAction)
        gApp.MainWnd->AboutAction->setEnabled(enabled);
}

void VirtualMachineWindow::OnProcessStart()
{
    m_searching = true;
    if (CustomZozozudiOptionWidget *menu = OptionMenu())
        menu->DisableOptions();
    ShowSearchingBar();
    if (CustomScanWidget *bar = Bar(); bar && bar->m_pProgressBar) {
        // The search has no measure of its progress: the ring stays at 0
        // and the searching-in line tells where it is.
        bar->m_pProgressBar->SetStartAngle(-90);
        bar->m_pProgressBar->SetDecimalCount(0);
        bar->m_pProgressBar->setMaximum(100000);
        bar->m_pProgressBar->setValue(0);
    }
    SetSearchControlsEnabled(false);
    m_foundCount = 0;
    m_pSelectedFolderLabel->show();
    m_pSearchingInLabel->show();
}

void VirtualMachineWindow::OnSearchPath(const QString &folder)
{
    const QString text = tr("Searching in: ") + folder;
    const QFontMetrics metrics(m_pSearchingInLabel->font());
    const int width = m_pSearchingInLabel->width();
    if (metrics.horizontalAdvance(text) > width) {
        m_pSearchingInLabel->setText(metrics.elidedText(text, Qt::ElideRight, width));
        m_pSearchingInLabel->setToolTip(text);
    } else {
        m_pSearchingInLabel->setText(text);
    }
}

void VirtualMachineWindow::OnVMImageFound(const QString &path)
{
    if (IsImageListed(path))
        return;
    if (m_foundCount == 0)
        m_pImageList->clearSelection();
    m_pImageList->setIconSize(QSize(Scaled(26), Scaled(26)));
    QTreeWidgetItem *row = AddImageRow(path);
    m_currentPath = path;
    OnImageClicked(row, 0);
    if (m_foundCount == 0) {
        row->setSelected(true);
        m_currentPath = path;
        OnImageClicked(row, 0);
    }
    ++m_foundCount;
}

void VirtualMachineWindow::OnProcessFinish(bool bStop)
{
    m_searching = false;
    // An abort answered while the end was on its way leaves no request.
    gApp.ScanStopRequested = 0;
    if (!bStop && m_pImageList->topLevelItemCount() == 0) {
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("No VM Image Found"),
                                 tr("No Virtual Machine Image found in the selected folder."), 1, MainWindowArea(),
                                 MainWindowWidget());
    }
    if (CustomScanWidget *bar = Bar()) {
        bar->m_pActionButton->SetItemId(12);
        bar->SetMode(12);
        bar->ProgressFrame->hide();
        bar->m_pActionButton->show();
        bar->show();
        bar->StopButtonOnOther->hide();
        bar->StopButtonOnResult->hide();
        bar->PauseButton->hide();
    }
    m_pSelectedFolderLabel->clear();
    m_pSelectedFolderLabel->hide();
    m_pSearchingInLabel->clear();
    m_pSearchingInLabel->setToolTip(QString());
    m_pSearchingInLabel->hide();
    SetSearchControlsEnabled(true);
    m_pRemoveButton->setEnabled(false);
    if (gApp.MainWnd && gApp.MainWnd->LabServicesButton) {
        const std::unique_ptr<platform::SettingsStore> key =
            platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
        gApp.MainWnd->LabServicesButton->setVisible(key && key->Value(QStringLiteral("LabService"), false).toBool());
    }
    if (CustomZozozudiOptionWidget *menu = OptionMenu())
        menu->EnableOptions();
}

void VirtualMachineWindow::OnStop()
{
    // Other pages listen to the same button.
    if (!isVisible())
        return;
    gApp.DialogParent = MainWindowWidget();
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, this);
    dialog.setObjectName(QStringLiteral("AbortSearchQuestion"));
    CenterWidgetOnRect(&dialog, MainWindowArea());
    dialog.SetTitle(tr("Abort Search"));
    QTextEdit *text = dialog.textEdit;
    QTextCursor cursor(text->document());
    cursor.movePosition(QTextCursor::Start);
    text->clear();
    QTextCharFormat heading;
    heading.setFont(Roboto(11, true));
    QTextCharFormat body;
    body.setFont(Roboto(10));
    cursor.insertText(tr("Search process cannot be resumed from the current stage."), heading);
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(tr("Do you wish to abort the process?"), body);
    dialog.YesButton->show();
    dialog.NoButton->show();
    dialog.ProceedButton->hide();
    dialog.CancelButton->hide();
    const bool yes = dialog.exec() == QDialog::Accepted && dialog.YesButton->isChecked();
    // A search that ended while the question was open keeps no request.
    if (yes && m_searching && m_thread.isRunning())
        gApp.ScanStopRequested = 1;
}

// --- Mount and close ------------------------------------------------------------------------

bool VirtualMachineWindow::MountSelectedImage()
{
    gApp.ImageFileMode = 0;
    gSavingRunTexts.ClearEvidence();
    gApp.DialogParent = MainWindowWidget();
    QTreeWidgetItem *selected = nullptr;
    for (int i = 0; i < m_pImageList->topLevelItemCount() && !selected; ++i) {
        if (m_pImageList->topLevelItem(i)->isSelected())
            selected = m_pImageList->topLevelItem(i);
    }
    if (!selected) {
        gApp.ShowMediumMessageDlg(MsgIconInformation, tr("Select VM image"), tr("Select a listed VM image to mount."),
                                  tr("Alternatively, click '+' to add a VM image to the list."), MainWindowArea(),
                                  MainWindowWidget());
        return false;
    }
    m_currentPath = selected->text(ColumnLocation);
    const int type = selected->text(ColumnId).toInt();
    if (type >= VmImageVmdk && type <= VmImageVhdx)
        gApp.VmImageType = quint32(type);
    if (gApp.MainWnd && gApp.MainWnd->VirtualMachineDrivePage) {
        gApp.MainWnd->VirtualMachineDrivePage->ResetForImage();
        gApp.MainWnd->VirtualMachineDrivePage->SetImagePath(m_currentPath);
    }
    return true;
}

void VirtualMachineWindow::ConfirmClose()
{
    if (VirtualSourceWorkerRuns()) {
        // The close hid nothing, but it brought the menu and the bar back
        // in their idle look: the search's look again.
        gApp.DialogParent = MainWindowWidget();
        if (CustomZozozudiOptionWidget *menu = OptionMenu())
            menu->show();
        ShowSearchingBar();
        return;
    }
    if (m_pImageList->topLevelItemCount() == 0 || AskCloseProgram(this, false))
        QuitFromVirtualSourcePage(this);
}

// A press on the page keeps the floating menu and bar above the window.
