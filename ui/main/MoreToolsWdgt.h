// The More Tools panel: a frameless window that grows out of the main
// window's top-right corner (the main window drives the opening) and offers
// the suite's sibling programs as tiles. Choosing one shrinks the panel
// shut, hides the main window, starts the sibling from the program folder
// and ends the main program; Close, a page switch or a click into the main
// window shrink it shut without starting anything.
#pragma once

#include <QMainWindow>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

// What the closing animation does when the panel is shut: nothing, close
// only, or start a CompanionToolId (1 drive monitor, 2 video repair, 3
// photo repair).
enum MoreToolsRequest : int {
    MoreToolsNoRequest = 0,
    MoreToolsCloseOnly = -1,
};

class MoreToolsWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit MoreToolsWdgt(QWidget *parent = nullptr);
    ~MoreToolsWdgt() override;

    // The tool buttons' and Close's pictures of the theme.
    void ApplyButtonStyles();
    // The title's and descriptions' text colour of the theme.
    void ApplyThemePalette();
    // Panel and tile gradients of the theme and, in the Vibrant theme, of
    // the page; a Vibrant page without colours of its own keeps the last.
    void ApplyPageBackground(int pageId);
    // The product's tiles shown, the others hidden, and laid out.
    void UpdateToolList();
    // Geometry of the form for the interface language and the tiles'
    // places for the product.
    void ApplyLayout();

    // The pending request and the closing animation's current size.
    int PendingRequest() const { return m_request; }
    QSize ClosingSize() const { return QSize(m_currentWidth, m_currentHeight); }
    bool IsClosing() const;

    QWidget *centralwidget = nullptr;
    QFrame *OptionsFrame = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *label = nullptr;
    QGroupBox *DriveMonitorGroupBox = nullptr;
    QPushButton *DriveMonitorButton = nullptr;
    QLabel *DriveMonitorLabel = nullptr;
    QGroupBox *PhotoRepairGroupBox = nullptr;
    QPushButton *PhotoRepairButton = nullptr;
    QLabel *PhotoRepairLabel = nullptr;
    QGroupBox *VideoRepairGroupBox = nullptr;
    QPushButton *VideoRepairButton = nullptr;
    QLabel *VideoRepairLabel = nullptr;
    QFrame *frame = nullptr;

public slots:
    // Shrinks the panel shut and starts nothing.
    void OnClose();
    void OnDriveMonitor();
    void OnVideoRepair();
    void OnPhotoRepair();
    // One 10 ms step of the closing.
    void OnOptionsTimer();
    void changeAlwaysOnTop(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Starts the closing from full size with `request`, replacing a
    // request whose closing still runs.
    void RequestTool(int request);
    void StartCompanion(int toolId);
    void RetranslateTexts();

    int m_targetWidth = 0;
    int m_targetHeight = 0;
    int m_currentWidth = 0;
    int m_currentHeight = 0;
    QTimer *m_pOptionsTimer = nullptr;
    int m_request = MoreToolsNoRequest;
};
