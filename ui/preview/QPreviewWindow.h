// The detached window in which the scan result page shows the preview of one
// found file. The page builds it hidden and without a parent together with
// itself and destroys it with itself; between previews it is only hidden.
// The window never decides what it shows: the page's preview routines fill
// one of its preview widgets, hide the others and show the window. Inside
// the preview area only m_pPreviewLabel is visible after construction.
//
// Sizes are design pixels times GlobalApp::UiScale, truncated. The theme and
// the help links' sizes (by interface language) are fixed when the window
// is built; a language change translates the links again at those sizes.
// Close requests are refused while GlobalApp::PreviewExtractBusy is set.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>

class CloseTitleButton;
class CustomPreviewLabel;
class MaximizeButton;
class MyButton;
class MyTitleLabel;
class MyZipTreeWidget;
class Player;
class QFrame;
class QLabel;
class QMovie;
class QPushButton;
class QScrollArea;
class QTextBrowser;

class QPreviewWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit QPreviewWindow(QWidget *parent = nullptr);
    ~QPreviewWindow() override;

    // Keeps the full title; the caller sets m_pTitleTextLabel itself, and
    // the next resize fits the stored title again.
    void SetTitleText(const QString &text);
    QString TitleText() const { return m_TitleText; }
    // The width the title text label has: the window's width when
    // maximised, else 650, less the two button margins.
    int TitleLabelWidth() const;
    // The title label shows `text` elided in the middle when it is wider
    // than the label, else whole.
    void FitTitleText(const QString &text);

    // The media player's part of the preview roads (the pages leave Qt
    // Multimedia to the window): playback stopped and the player hidden;
    // whether the media service is there to play videos; a file loaded and
    // the player shown; playback started. All but the first build the
    // player when there is none yet.
    void StopAndHidePlayer();
    bool CanPlayMedia();
    void ShowPlayerWith(const QString &path);
    void StartPlayer();
    // The media player, built hidden in the preview area on its first use
    // and kept for the window's life. Building it loads the multimedia back
    // end, which can take seconds where no video sink answers at once, so
    // only a media preview pays for it.
    Player *EnsurePlayer();

    // The online list of previewable formats of the running product in the
    // interface language that is active now; empty when the build names no
    // help site.
    static QString SupportedFormatsAddress();

    QFrame *m_pBackgroundFrame = nullptr;
    MyTitleLabel *m_pTitleLabel = nullptr;
    QLabel *m_pTitleTextLabel = nullptr;
    MaximizeButton *m_pMaximizeButton = nullptr;
    CloseTitleButton *m_pCloseButton = nullptr;
    QFrame *m_pPreviewFrame = nullptr;
    CustomPreviewLabel *m_pPreviewLabel = nullptr;
    QMovie *m_pLoadingMovie = nullptr;
    // The media player; none until EnsurePlayer first builds it.
    Player *m_pPlayer = nullptr;
    QTextBrowser *m_pTextBrowser = nullptr;
    QFrame *m_pPdfFrame = nullptr;
    QScrollArea *m_pPdfScrollArea = nullptr;
    QLabel *m_pPdfPageImage = nullptr;
    QPushButton *m_pPdfPreviousButton = nullptr;
    QPushButton *m_pPdfNextButton = nullptr;
    QLabel *m_pPdfPageLabel = nullptr;
    MyZipTreeWidget *m_pArchiveTree = nullptr;
    QPushButton *m_pFormatsLink = nullptr;
    QPushButton *m_pKnowMoreLink = nullptr;
    MyButton *m_pRecoverButton = nullptr;

    // Design sizes of the two links, chosen by language at construction.
    QSize m_FormatsLinkSize;
    QSize m_KnowMoreLinkSize;

public slots:
    void ShowPDFPreviousPage();
    void ShowPDFNextPage();
    void OnRecoverSelectedFile();
    void OnMaximized();
    void OnClose();
    void OnSupportedFormats();
    void OnKnowMore();
    void OnDoubleClickedTitle();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildLinks();
    void TranslateLinks();
    void ApplyLinkSizes();
    void BuildPreviewArea();
    void BuildPdfViewer();
    void BuildArchiveTree();
    void BuildRecoverButton();
    QLabel *BuildTitleBar();
    void BuildBackground(QLabel *titleBar);
    void ToggleMaximized();

    QString m_TitleText;
    QPoint m_DragOffset;
};

// Gives the window 650 x 400 (scaled) and centres it on `area`, each half
// truncated toward zero.
void CentrePreviewWindow(QPreviewWindow *window, const QRect &area);
