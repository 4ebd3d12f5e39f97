// The Scan Details panel: a small frameless tool window over the lower left
// of the main window that repeats four lines of a running scan (what is
// scanned, the phase, what was found, the status). The scan result page
// writes the four labels; the panel gives them their window, looks and a
// Close button.
#pragma once

#include <QMainWindow>

class QFrame;
class QLabel;
class QPushButton;

class ScanDetailsWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit ScanDetailsWdgt(QWidget *parent = nullptr);
    ~ScanDetailsWdgt() override;

    // The label text colour of the theme.
    void ApplyThemePalette();
    // The Close button's pictures of the theme.
    void ApplyButtonStyles();
    // The background of the theme; in the Vibrant theme only on the scan
    // result page, which alone opens the panel.
    void ApplyPageBackground(int pageId);
    // Geometry of the panel and its form for the interface language.
    void ApplyLayout();

    QWidget *centralwidget = nullptr;
    QFrame *OptionsFrame = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *m_pDrivePathValueLabel = nullptr;
    QLabel *m_pRightScanningStepText = nullptr;
    QLabel *m_pFileFoundValueLabel = nullptr;
    QLabel *m_pReadingSectorValueLabel = nullptr;

public slots:
    void OnClose();
    void CloseMoreToolsOptions();
    void changeAlwaysOnTop(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
};
