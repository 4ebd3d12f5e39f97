// The frame every dialog of the kit shares: a frameless, translucent,
// application-modal QDialog with a themed rounded border, a background frame
// ("m_pBackgroundFrame") holding a 30-pixel title strip ("m_pTitleLabel")
// with a centred title, left-button dragging from the dialog's drag area, no
// reaction to Escape or to Return on the dialog itself, and geometry and
// texts re-applied when the interface language changes.
//
// A dialog derives from it, builds its widgets (object names as its callers
// know them) inside m_pBackgroundFrame, and then takes the construction
// steps in order: ApplyLanguageGeometry, SetWindowKind, its own styles and
// pictures, SetupTitleBar, SetBackground, FinishFrame.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QPushButton>

#include <initializer_list>

class QMovie;
class QTextEdit;

class KitDialog : public QDialog
{
    Q_OBJECT
public:
    // Where a left press starts a drag, in dialog coordinates: the dialog's
    // size times the scale from its corner, the dialog itself, or the
    // title strip (800 x 30 times the scale).
    enum class DragArea { ScaledDialog, Dialog, TitleStrip };
    enum class WindowKind { Tool, TopLevel };

    ~KitDialog() override;

    // Takes the active language's row of the dialog's geometry table.
    virtual void ApplyLanguageGeometry() = 0;

    // The label that shows the title inside the title strip.
    QLabel *TitleTextLabel() const { return m_pTitleText; }
    int PageId() const { return m_pageId; }
    // The busy animation the dialog shows now, null before the first start.
    QMovie *BusyMovie() const { return m_pBusyMovie; }

    QFrame *m_pBackgroundFrame = nullptr;
    QLabel *m_pTitleLabel = nullptr;

protected:
    // Builds the background frame and the title strip; `formName` is the
    // dialog's object name. The page id picks the Vibrant colours.
    KitDialog(int pageId, DragArea dragArea, const char *formName, QWidget *parent);

    // Window flags (frameless tool or top-level window) and the product's
    // window title.
    void SetWindowKind(WindowKind kind);
    // The title text label in the strip, centred whatever its width;
    // `labelHeight` is not scaled.
    void SetupTitleBar(const QString &title, int labelHeight = 30);
    // The theme's background on the frame and the title strip (Vibrant: the
    // page's gradient, or the fixed string `vibrantFixed`).
    void SetBackground(int pageId, int vibrantFixed = 0);
    // Translucent dialog; the border of the page id with the round corners.
    void FinishFrame();
    // SetBackground and FinishFrame with each sheet scoped to its own
    // widget (by object name), so that the border and the background are
    // not drawn again on every widget inside.
    void ApplyScopedFrameStyle();
    // Moves the dialog to the primary screen's centre, 25 pixels up (its
    // callers centre it on the main window afterwards); (0, 0) without a
    // screen.
    void MoveAboveScreenCentre();

    // Form pieces: a plain label, a push button in Roboto 10.
    QLabel *AddLabel(QWidget *parent, const char *name);
    QPushButton *AddButton(QWidget *parent, const char *name, bool checkable);
    // "textEdit": a read-only message area without frame, in Roboto `points`,
    // scrolling as needed.
    QTextEdit *AddMessageArea(QWidget *parent, int points);
    static void SetTranslucent(std::initializer_list<QWidget *> widgets);
    // "img_Xxx.png" of the theme folder, scaled into the label; a missing
    // picture leaves it empty.
    static void SetThemePicture(QLabel *label, const QString &fileName);

    // The theme's "img_Scan.gif" in `label`, replacing the previous one
    // (the dialog owns at most one); stopping clears the label.
    void StartBusyMovie(QLabel *label);
    void StopBusyMovie(QLabel *label);

    // Language change: the form's texts, then the title where the dialog
    // sets it again (a null text keeps the shown title).
    virtual void RetranslateForm() = 0;
    virtual QString TitleAfterLanguageChange() const { return QString(); }
    // False for a dialog whose texts and geometry stay as built.
    bool m_followsLanguage = true;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Shown, the window is named by the product and the dialog's title.
    void showEvent(QShowEvent *event) override;

    int m_pageId = 0;

private:
    bool InDragArea(const QPoint &pos) const;
    QString ProductTitle() const;
    // The product, then " - " and the title strip's text when it has one.
    void NameWindow();

    DragArea m_dragArea;
    QPoint m_dragOffset;
    QLabel *m_pTitleText = nullptr;
    QMovie *m_pBusyMovie = nullptr;
};
