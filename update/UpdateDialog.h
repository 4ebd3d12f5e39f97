// The frame the notice and the download dialog share: frameless,
// application-modal, a 30-pixel title strip with a centred title, the
// program's looks, a drag from anywhere in the dialog, and no key that
// closes it or presses a button.
#pragma once

#include "update/UpdateHost.h"

#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;

namespace update {

class UpdateDialog : public QDialog
{
    Q_OBJECT
public:
    QFrame *m_pBackgroundFrame = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *TitleText() const { return m_titleText; }

protected:
    UpdateDialog(const UpdateHost &host, const char *formName, QWidget *parent);

    // A label in the program's font; `points` 0 keeps the default size.
    QLabel *AddLabel(const char *name, const QRect &geometry, int points, bool bold = false);
    // The program's picture of this dialog into `label`.
    void SetPicture(QLabel *label) const;
    // The title strip's text, the window title, the looks and the place
    // above the screen's centre; after the widgets are built.
    void FinishFrame(const QString &title);
    // Centred on the window the host names (or left where it is).
    void PlaceOnHost();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A language change translates the dialog's texts again.
    void changeEvent(QEvent *event) override;
    virtual void Retranslate() = 0;

    UpdateHost m_host;
    QFont m_font;

private:
    QLabel *m_titleText = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace update
