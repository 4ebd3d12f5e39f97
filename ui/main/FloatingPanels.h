// The floating panels of the main window besides the option menu: the scan
// bar at the bottom, the More Tools panel at the top right and the Scan
// Details panel at the bottom left. Each is a frameless top-level window
// that the main window creates with itself as parent, places and raises.
// Until their own controls are built they carry what the main window
// reaches of them, and what the user would start with them answers that it
// is not available yet.
#pragma once

#include <QMainWindow>

class CustomRoundButton;
class QPushButton;

class CustomScanWidget : public QMainWindow
{
    Q_OBJECT
public:
    explicit CustomScanWidget(QWidget *parent = nullptr);

    // The idle look of a ScanBarMode: bar and round button 95 x 95 times the
    // scale, the pause and stop buttons hidden.
    void SetMode(int mode);
    int GetMode() const { return m_nBarMode; }
    void SetProgressMode(int progressMode, int pageId);
    void ApplyControlIcons();
    void ApplyModeStyle(int mode);

    CustomRoundButton *m_pActionButton = nullptr;
    QWidget *ProgressFrame = nullptr;
    QPushButton *PauseButton = nullptr;
    QPushButton *StopButtonOnResult = nullptr;
    QPushButton *StopButtonOnOther = nullptr;

public slots:
    // The round button was pressed in `mode`.
    void SetItemClicked(unsigned int mode);

private:
    int m_nBarMode = 0;
};

class MoreToolsWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit MoreToolsWdgt(QWidget *parent = nullptr);

    void ApplyPageBackground(int pageId);
    void ApplyThemePalette();
    void ApplyButtonStyles();
    void UpdateToolList();

public slots:
    void OnClose();
};

class ScanDetailsWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit ScanDetailsWdgt(QWidget *parent = nullptr);

    void ApplyPageBackground(int pageId);
    void ApplyThemePalette();
    void ApplyButtonStyles();
};

// Tells the user that what they started is not available yet.
void ShowNotAvailableYet(QWidget *parent);
