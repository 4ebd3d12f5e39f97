// The drive monitor's About box: product title and notice, edition,
// version, licensee, the system's name and version, the support link,
// "View User License" and "Close", with the pictures of the screen's DPI
// class. Frameless and modal; dragged by its title strip; Escape does not
// close it.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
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

    // The picture folder of a scale: ":/images/Resources/96-DPI/" at exactly
    // 1, "120-DPI" at exactly 1.25, "144-DPI" from 1.5 on; empty otherwise
    // (no pictures). The scale counts with six significant digits.
    static QString DpiFolder(float scale);
    static QString EditionWord(int editionCode);
    // The support link label's text: an anchor around the escaped name,
    // with the link as its target only when it is a web address.
    static QString SupportLinkText(const QString &name, const QString &link);
    // The rectangle (unscaled) of a widget in a language's table.
    static QRect DesignRect(const QString &languageCode, const char *objectName);

    void SetLanguageGeometry();

    QFrame *MainFrame = nullptr;
    QLabel *LabelPixmap = nullptr;
    QFrame *frame = nullptr;
    QLabel *label_18 = nullptr;
    QLabel *label_12 = nullptr;
    QLabel *label_20 = nullptr;
    QLabel *line1 = nullptr;
    QLabel *label_7 = nullptr;
    QLabel *label_21 = nullptr;
    QLabel *label_6 = nullptr;
    QLabel *label_17 = nullptr;
    QLabel *label_19 = nullptr;
    QLabel *UserLabel = nullptr;
    QLabel *label_16 = nullptr;
    QLabel *line2 = nullptr;
    QLabel *label_22 = nullptr;
    QLabel *OSLabel = nullptr;
    QLabel *label_15 = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *SupportBtn = nullptr;
    QPushButton *LicenseButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *TitleIcon = nullptr;
    QLabel *Caption = nullptr;
    // Every picture the box asked for, in order (its own and its buttons').
    QStringList PicturePaths;

public slots:
    // The agreement of the active language in the desktop's PDF viewer.
    void OpenLicense();
    // Not connected here: the support link opens through its label.
    void OpenSupport();

private slots:
    void OnSupportLinkActivated(const QString &link);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void RetranslateForm();
    // The icon, the caption between two blank pieces and the line under them.
    QGridLayout *BuildTitleBar();
    void ApplyPictures();
    QPixmap Picture(const QString &path);
    void FillSystemRows();

    QPoint m_dragOffset;
    bool m_dragActive = false;
};
