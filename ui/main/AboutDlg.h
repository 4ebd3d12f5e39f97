// The About box of the main program: product title and the maker's notice,
// edition, version, licensee (the computer's name), the system's name and
// version, the support link, "View User License" and "Close". Frameless and
// application-modal, dragged anywhere inside; Escape and Enter do not close
// it. Its values are read once, when it is built.
#pragma once

#include "ui/kit/KitDialog.h"

class AboutDlg : public KitDialog
{
    Q_OBJECT
public:
    AboutDlg(int pageId, QWidget *parent = nullptr);

    // The product's version shown by the dialog: the suite's.
    static QString ProductVersion();
    // The edition word of an edition code; empty for codes without one.
    static QString EditionWord(int editionCode);
    // The agreement of a UiLanguage under the program folder: the PDF the
    // desktop shows, and the plain text of the recovery-drive build.
    static QString LicensePdfPath(const QString &appDir, int language);
    static QString LicenseTextPath(const QString &appDir, int language);

    // Places every widget for the active language.
    void SetLanguageGeometry();
    void ApplyLanguageGeometry() override { SetLanguageGeometry(); }

    QLabel *LabelPixmap = nullptr;
    QFrame *frame = nullptr;
    QLabel *label_18 = nullptr; // product title
    QLabel *label_12 = nullptr; // maker's notice
    QLabel *label_20 = nullptr;
    QLabel *label_7 = nullptr;
    QLabel *label_21 = nullptr; // edition
    QLabel *label_6 = nullptr;
    QLabel *label_17 = nullptr; // product version
    QLabel *label_19 = nullptr;
    QLabel *UserLabel = nullptr;
    QLabel *label_16 = nullptr;
    QLabel *label_22 = nullptr;
    QLabel *OSLabel = nullptr;
    QLabel *label_15 = nullptr;
    QLabel *VersionLabel = nullptr;
    QPushButton *SupportBtn = nullptr;
    QPushButton *LicenseButton = nullptr;
    QPushButton *CloseButton = nullptr;

public slots:
    // The agreement of the active language: in the desktop's PDF viewer, or
    // in the recovery-drive build inside the program.
    void OpenLicense();
    // "XX/SupportLink" of the active language in the browser (web addresses
    // only).
    void OpenSupport();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void FillPictureAndEdition();
    void FillSystemInformation();
    void SetupSupportButton();
    void ApplyTextColours();
};

// The agreement as plain text, for the recovery-drive build.
class EulaDialog : public KitDialog
{
    Q_OBJECT
public:
    EulaDialog(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QFrame *CentralFrame = nullptr;
    class QTextEdit *textEdit = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;
};
