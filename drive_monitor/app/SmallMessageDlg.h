// The monitor's short message: a frameless box titled "Update" with a
// picture, a read-only text and one OK button; only OK closes it.
#pragma once

#include "drive_monitor/app/WindowDrag.h"

#include <QDialog>

#include <array>

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTextEdit;

class SmallMessageDlg : public QDialog
{
    Q_OBJECT

public:
    explicit SmallMessageDlg(QWidget *parent);

    QLabel *PixmapLabel = nullptr;
    QTextEdit *textEdit = nullptr;
    QFrame *BottomFrame = nullptr;
    QPushButton *OkButton = nullptr;
    QLabel *TitleLabel = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void RetranslateUi();
    void ApplyGeometry();
    void BuildLayouts();

    WindowDrag m_drag{DragRule::TitleStrip};
};

// The key rule of the message boxes and the About box: Escape is ignored
// (never closes them), every other key that reaches the box is taken.
void KeepOpenOnEscape(QKeyEvent *event);

// Shows `text` in a SmallMessageDlg and returns when the user closes it; a
// text of fewer than two lines gets an extra empty paragraph above it, so
// that it sits in the middle.
void ShowSmallMessageDlg(const QString &text, int lineCount);
