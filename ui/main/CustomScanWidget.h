// The scan bar: a small frameless tool window floating over the bottom of
// the main window, under the page area. Idle, it shows the round action
// button of the page (its ScanBarMode: "Next", "Scan", "Recover", ...);
// while a long operation runs, a progress ring with the Pause and Stop
// buttons that the running page shows and connects (its ScanProgressMode).
// The main window sets the looks, places the bar and raises it with the
// other floating panels.
#pragma once

#include <QMainWindow>

class CustomRoundButton;
class QPushButton;
class QRoundProgressBar;

class CustomScanWidget : public QMainWindow
{
    Q_OBJECT
public:
    explicit CustomScanWidget(QWidget *parent = nullptr);
    ~CustomScanWidget() override;

    // The idle look of a ScanBarMode: bar and round button 95 x 95 times
    // the scale, the small buttons hidden, the mode's picture and text.
    // Modes without a look of their own keep the button as it was.
    void SetMode(int mode);
    int GetMode() const { return m_nBarMode; }
    // The running look of a ScanProgressMode: the bar widens for the ring
    // and its buttons, the ring's frame takes the operation's gradient and
    // the ring starts at 0 of 100. `pageId` (a MainWindowPage) tells the
    // volume search which flow it serves. The idle mode stays stored.
    void SetProgressMode(int progressMode, int pageId);
    // A job's steps begin: the ring from the top (-90 degrees), whole
    // numbers, at 0 of `maximum`.
    void ResetRing(double maximum);
    // Theme change: the small buttons' sheets and tool tips, then the round
    // button's sheet of `mode`. The running gradient is not renewed.
    void ApplyControlIcons();
    void ApplyModeStyle(int mode);

    // The translated text of an idle mode; empty for a mode without a look.
    static QString ModeText(int mode);
    // The round button's picture of an idle mode in the current theme
    // (`hover` the highlighted one); empty without a look or a theme.
    static QString ModePicture(int mode, bool hover);

    QWidget *centralwidget = nullptr;
    QWidget *ProgressFrame = nullptr;
    QPushButton *PauseButton = nullptr;
    QPushButton *StopButtonOnResult = nullptr;
    QPushButton *StopButtonOnOther = nullptr;
    CustomRoundButton *m_pActionButton = nullptr;
    QRoundProgressBar *m_pProgressBar = nullptr;

public slots:
    void changeAlwaysOnTop(Qt::ApplicationState state);
    // The round button was clicked with the id of `nButtonID`: nothing while
    // a page slides, else the action of that id (or of the bar's mode for
    // the forensic imaging steps).
    void SetItemClicked(unsigned int nButtonID);
    // One mode's action each, without the sliding test.
    void OnWhatsToRecoverNext();
    // True when Recover From accepted its choice and the scan was asked for.
    bool OnRecoverFromNext();
    void OnCreateImage();
    void OnSearchLostVolume();
    void OnLostVolumeScan();
    void OnZozozudiFromImage();
    void OnResumeZozozudi();
    void OnImageScan();
    void OnVirtualDriveMount();
    void OnVirtualDriveScan();
    void OnRAIDMainPageNext();
    void OnRAIDZozozudiScan();
    void OnForensicDriveScan();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The bar is a translucent window. A compositor blends it over the
    // page; a plain X server shows its transparent pixels black. The
    // window's mask therefore keeps only what the bar draws: the round
    // button's picture, or the ring with the small buttons shown beside
    // it. Renewed whenever one of them is shown, hidden, resized or gets
    // other pictures.
    void UpdateWindowShape();

    // The ring inside ProgressFrame, whose transparency mask makes the
    // frame and its gradient round.
    void CreateProgressRing();
    void ApplyRoundButtonStyle(int mode, bool hover);
    void RetranslateTexts();

    int m_nBarMode = 0;
};
