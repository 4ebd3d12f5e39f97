// The Load Case page (main-window page 19): the forensic images the user
// lists (one row per image: the files of a segmented or split image share
// their name up to the last "." and are listed once), the acquisition
// details of the selected one in a two-column table, and the Deep Scan
// switch. The scan bar asks HasImages and CheckImageValid and then has
// AnalyzeSelectedImage open the image on the parse thread; when the thread
// is done the page goes on to the volume page (a disk image) or straight
// to the scan result page with the image's volume selected.
//
// Details are gathered with the program's image parser (the AFF4-L
// container's with the program's container parser) in the GUI thread;
// images are only ever read. While the parse thread runs the list and its
// buttons are disabled and Scan is refused.
#pragma once

#include "forensic/image/ThreadForensicImageParser.h"
#include "ui/kit/ScanBarPages.h"

#include <QMainWindow>
#include <QMap>
#include <QString>

#include <functional>

class CustomBrowseButton;
class CustomHeader;
class DeepScanSwitch;
class MyTreeWidget;
class ProgressDlg;
class QEvent;
class QFrame;
class QGridLayout;
class QLabel;
class QTableWidget;
class QTreeWidgetItem;

class ForensicLoadImageWdgt : public QMainWindow, public ForensicImageChecks
{
    Q_OBJECT
public:
    enum Column {
        ColumnName = 0,
        ColumnId = 1,
        ColumnDate = 2,
        ColumnUnused = 3,
        ColumnPath = 4, // the chosen file: the row's key
        ColumnSpare = 5,
        ColumnSize = 6,
        ColumnFolder = 7,
        ColumnCount = 8,
    };

    explicit ForensicLoadImageWdgt(QWidget *parent = nullptr);
    ~ForensicLoadImageWdgt() override;

    void SetThemeListStyle();
    void SetThemeItemColours();
    void SetThemePalette();
    void SetThemeTableStyle();
    void SetThemeIcons();
    void SetThemeTextPalette();
    // Draws the switch at one end (1 on, 0 off) in the theme's pictures;
    // the last state drawn stays in DeepScanSliderState.
    void SetDeepScanSliderImage(int on);
    int DeepScanSliderState = -1;
    // Whether the switch stands on (value 50 or more).
    bool IsDeepScanOn() const;

    // The ForensicImageType of the file at `path` by its first 512 bytes
    // (EWF, EWF2 and AFF signatures, a ZIP container's first member name)
    // or else its extension; 4 for a file it cannot read or take.
    static int DetectImageType(const QString &path);

    // The list holds at least one row.
    bool HasImages() override;
    // A selected row whose image passed its checks; otherwise says why.
    bool CheckImageValid() override;
    // The wait dialog and the parse thread on the selected image.
    void AnalyzeSelectedImage() override;
    // Forgets the image the parser opened, and the drives it gave.
    void ResetForensicImageParser();

    MyTreeWidget *ImageList() const { return m_pImageList; }
    CustomBrowseButton *SelectButton() const { return m_pSelectButton; }
    CustomBrowseButton *RemoveButton() const { return m_pRemoveButton; }
    QLabel *DetailsTitle() const { return m_pDetailsTitle; }
    QTableWidget *DetailsTable() const { return m_pDetailsTable; }
    DeepScanSwitch *DeepScanSlider() const { return m_pDeepScanSwitch; }
    QLabel *DeepScanLabel() const { return m_pDeepScanLabel; }
    QLabel *DeepScanGroove() const { return m_pDeepScanGroove; }
    ProgressDlg *AnalysisDialog() const { return m_pProgressDlg; }
    ThreadForensicImageParser &ParseThread() { return m_parseThread; }
    int CurrentImageType() const { return m_currentImageType; }
    bool ImageValid() const { return m_imageValid; }
    QString SelectedPath() const { return m_selectedPath; }

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

    // Tests answer the Select dialog through this instead of a file dialog.
    std::function<QString()> AddFileAnswer;

public slots:
    void OnRemove();
    void OnAdd();
    void OnMaxProgress(unsigned long maximum);
    void OnProgress(unsigned long value);
    void OnSectionPressed(int);
    void OnSectionClicked(int);
    void OnSectionResized(int, int, int);
    void OnImageClicked(QTreeWidgetItem *item, int column);
    void OnFinishImageParse(bool stopped);
    // Does what a click does.
    void OnItemDoubleClicked(QTreeWidgetItem *item, int column);
    void OnSetSliderImage();

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildDeepScanSwitch();
    void BuildPageLayout();
    void ConnectSignals();
    void ApplyButtonSizes();
    void RetranslatePage();
    void ApplyDeepScanLabelPalette();
    void SetSwitchOnAndRedraw();
    void ShowDeepScanSwitch(bool shown);
    void ShowDetailsGrid(bool details);
    void ClearDetails();
    bool IsImageListed(const QString &path);
    QString AskImageFile();
    QTreeWidgetItem *FirstSelectedRow() const;
    void ColourRow(QTreeWidgetItem *item) const;
    void SetParsing(bool parsing);
    QRect MainWindowArea() const;
    void ShowMessage(int icon, const QString &title, const QString &text);
    // The check of the current type's fragments, then its details; whether
    // the image is valid.
    bool VerifyAndShowDetails(const QString &path);
    void FillDetailsTable(const QString &path);
    void FillCloudDetails(const QString &path);
    void AddDetailRow(const QString &label, const QString &value);
    // The wait dialog of the details' own walks.
    void OnDetailProgress(int maximum, int value, const QString &message, const QString &title);
    void HideDetailProgress();

    QLabel *m_pBackground = nullptr;
    QGridLayout *m_pPageGrid = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pHintLabel = nullptr;
    CustomBrowseButton *m_pSelectButton = nullptr;
    CustomBrowseButton *m_pRemoveButton = nullptr;
    MyTreeWidget *m_pImageList = nullptr;
    CustomHeader *m_pListHeader = nullptr;
    QLabel *m_pDetailsTitle = nullptr;
    QTableWidget *m_pDetailsTable = nullptr;
    QFrame *m_pDeepScanFrame = nullptr;
    QLabel *m_pDeepScanGroove = nullptr;
    DeepScanSwitch *m_pDeepScanSwitch = nullptr;
    QLabel *m_pDeepScanLabel = nullptr;

    bool m_imageValid = false;
    int m_currentImageType = 0;
    int m_detailRow = 0;
    QString m_selectedPath;
    ProgressDlg *m_pProgressDlg = nullptr;
    ProgressDlg *m_pDetailDlg = nullptr;
    bool m_parsing = false;
    ThreadForensicImageParser m_parseThread;
};
