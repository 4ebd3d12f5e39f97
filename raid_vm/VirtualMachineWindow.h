// The virtual-machine image page, a page of the main window: a list of
// VMDK, VDI, VHD and VHDX files, added one at a time with "+" or found below
// a folder by the background search (engine/FindVMThread.h), and the
// scan bar's Mount, which hands the selected file and its type to the
// partition page. The list lives only in the page; nothing is stored.
#pragma once

#include "raid_vm/engine/FindVMThread.h"
#include "ui/kit/ScanBarPages.h"

#include <QString>
#include <QWidget>

#include <functional>

class CustomHeader;
class CustomVMFindButton;
class MyButton;
class MyOverrideButton;
class MyTreeWidget;
class QDialog;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

class VirtualMachineWindow : public QWidget, public VirtualMachineMount
{
    Q_OBJECT
public:
    explicit VirtualMachineWindow(QWidget *parent = nullptr);
    ~VirtualMachineWindow() override;

    // The scan bar's Mount: the selected row handed to the partition page;
    // false (the user told) without a selection.
    bool MountSelectedImage() override;
    // A row's path equals `path` exactly.
    bool IsImageListed(const QString &path) const;
    // "0 KB", "0.5 KB", "1024 MB", "4.37 GB": two places, cut, not rounded.
    static QString FormatImageSize(qint64 bytes);
    void SetFindButtonSize();

    void SetThemePalette();
    void SetThemeButtonStyle();
    void SetThemeListStyle();
    void SetThemeIcons();
    void SetThemeItemIcons();
    void ConfirmClose();

    MyTreeWidget *ImageList() const { return m_pImageList; }
    QPushButton *AddButton() const;
    QPushButton *RemoveButton() const;
    QPushButton *FindImagesButton() const;
    QLabel *SelectedFolderLabel() const { return m_pSelectedFolderLabel; }
    QLabel *SearchingInLabel() const { return m_pSearchingInLabel; }
    FindVMThread &SearchThread() { return m_thread; }
    const QString &CurrentPath() const { return m_currentPath; }
    int CurrentType() const { return m_currentType; }

    // Asks for an image file; empty when cancelled. Tests replace it.
    std::function<QString(QWidget *)> m_askImageFile;
    // Runs the folder question; tests replace it to answer it.
    std::function<int(QDialog &)> m_runFindDialog;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnRemove();
    void OnAdd();
    void OnStop();
    void OnProcessStart();
    void OnProcessFinish(bool bStop);
    void OnSearchPath(const QString &folder);
    void OnVMImageFound(const QString &path);
    void OnFindVirtualImages();
    void OnImageClicked(QTreeWidgetItem *row, int column);

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildPageLayout();
    void ConnectSignals();
    void RetranslatePage();
    QTreeWidgetItem *AddImageRow(const QString &path);
    void ShowSearchingBar();
    void SetSearchControlsEnabled(bool enabled);

    MyTreeWidget *m_pImageList = nullptr;
    CustomHeader *m_pListHeader = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pDescriptionLabel = nullptr;
    MyButton *m_pAddButton = nullptr;
    MyOverrideButton *m_pRemoveButton = nullptr;
    QLabel *m_pSelectedFolderLabel = nullptr;
    QLabel *m_pSearchingInLabel = nullptr;
    CustomVMFindButton *m_pFindButton = nullptr;

    QString m_currentPath;
    int m_currentType = 0;
    int m_foundCount = 0;
    bool m_searching = false;
    FindVMThread m_thread;
};
