// The About box of the photo repair program (Mendolith) and, built from the
// same class, of the video repair program (Kinoveld), by
// gRepairProgram.Product: product title and copyright, the product version,
// the system's name and version, the support link, "View User License" and
// "Close". Frameless and modal; every size follows the interface language's
// table times the scale.
//
// Mendolith opens a new box for every request (OpenFrom shows it and
// returns at once) and drags it by its title strip; Kinoveld keeps one box
// under its main window, shows it with exec() and drags it from anywhere.
#pragma once

#include "ui/repair_kit/LayoutTable.h"

#include <QDialog>
#include <QPoint>
#include <QStringList>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;

class AboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDlg(QWidget *parent = nullptr);
    ~AboutDlg() override;

    // Opens the box of the running program over its main window, centred on
    // it (see the class comment). Kinoveld's returns after the box closed.
    static AboutDlg *OpenFrom(QWidget *mainWindow);
    // The table of a language (0 English, 1 to 10 as RepairProgram) of the
    // running program, unscaled; an index outside 0 to 10 takes English.
    static LayoutTable LanguageTable(int languageIndex);
    // (0, 0, 602 x scale, 30 x scale).
    static bool IsOnTitleBar(const QPoint &point);

    void ApplyLanguageGeometry();

    QFrame *MainFrame = nullptr;
    QLabel *m_pPixmapLabel = nullptr;
    QLabel *LabelPixmap = nullptr;
    QFrame *frame = nullptr;
    QLabel *label_18 = nullptr;
    QLabel *label_12 = nullptr;
    QLabel *label_20 = nullptr;
    QLabel *line1 = nullptr;
    QLabel *label_6 = nullptr;
    QLabel *label_17 = nullptr;
    QLabel *label_16 = nullptr;
    QLabel *line2 = nullptr;
    QLabel *label_22 = nullptr;
    QLabel *OSLabel = nullptr;
    QLabel *label_15 = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *SupportBtn = nullptr;
    QPushButton *SupportLinkBtn = nullptr;
    QPushButton *LicenseButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *TitleLabel = nullptr;
    // Every picture the box asked for, in order.
    QStringList PicturePaths;

public slots:
    // The agreement of the interface language in the desktop's viewer.
    void OpenLicense();
    // The hidden support button's slot: nothing to do.
    void OpenSupport();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void OnSupportLinkActivated(const QString &link);

private:
    bool IsVideo() const;
    void RetranslateForm();
    void FillCopyright();
    void FillSystemInformation();
    void SetupTitleBar();
    void SetupPictures();
    void SetupSupportLink();
    QPixmap Picture(const QString &path);

    QGridLayout *m_titleBar = nullptr;
    QGridLayout *m_contentRow = nullptr;
    QPoint m_dragOffset;
    bool m_videoDragActive = false;
};
