// The Create Hash page, a page of the main window: the user collects files
// and folders in a list (Select Files, Select Folder, Remove); Continue on
// the bottom bar hands GetFilePaths to the hash result page. The list is
// emptied each time the page is entered from the option menu and kept when
// the hash result page goes back to it.
#pragma once

#include "ui/kit/ScanBarPages.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

class CustomBrowseButton;
class CustomHeader;
class MyTreeWidget;
class QLabel;

class ForensicCalculateHashWdgt : public QMainWindow, public HashFileChoice
{
    Q_OBJECT
public:
    explicit ForensicCalculateHashWdgt(QWidget *parent = nullptr);

    void SetThemePalette();
    void SetThemeIcons();
    void SetThemeListStyle();
    void SetThemeBrowseButtons();
    // Every row removed, Remove disabled.
    void ClearFileList();
    // The path column of every row, top to bottom (files and folders).
    QStringList GetFilePaths() const override;

    // Ask for files / a folder; empty when cancelled. Tests replace them.
    std::function<QStringList(QWidget *)> m_askFiles;
    std::function<QString(QWidget *)> m_askFolder;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *TitleLabel = nullptr;
    QLabel *HintLabel = nullptr;
    QLabel *SeparatorLabel = nullptr;
    MyTreeWidget *FileList = nullptr;
    CustomHeader *FileListHeader = nullptr;
    CustomBrowseButton *SelectFilesButton = nullptr;
    CustomBrowseButton *SelectFolderButton = nullptr;
    CustomBrowseButton *RemoveButton = nullptr;

public slots:
    void OnAddFiles();
    void OnAddFolders();
    void OnRemove();
    void OnMousePressed();
    void OnButtonClicked(unsigned int nButtonType);

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildPageLayout();
    void ConnectSignals();
    void SetBrowseButtonSizes();
    void Retranslate();
    void AppendRow(const QString &path, bool folder);
    void ColourRow(class QTreeWidgetItem *item) const;
};
