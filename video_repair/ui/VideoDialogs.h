// The frame every small dialog of the video repair program is built on: a
// frameless modal box from its form, fixed at its base size times the scale
// it was built at, laid out by its language's table, the title "Kinoveld "
// in the title strip, picture buttons of the scale's set, dragged from any
// spot of its surface, and following language changes. InfoDlgClass, the
// notice with one OK button, is built on it here.
#pragma once

#include "ui/repair_kit/LayoutTable.h"
#include "video_repair/ui/DialogForms.h"

#include <QColor>
#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;

class VideoDialog : public QDialog
{
    Q_OBJECT
public:
    int BaseWidth() const { return m_baseWidth; }
    int BaseHeight() const { return m_baseHeight; }
    // The unscaled rectangles in force.
    const LayoutTable &Layout() const { return m_layout; }
    // The dialog's geometry function: its language's table times the scale,
    // the dialog fixed at its base size times the scale.
    virtual void SetLanguageGeometry() = 0;

    // The picture folder of the scale the dialog was built at: 96-DPI at
    // exactly 1.0, 125-DPI at 1.25, 144-DPI from 1.5; empty between (the
    // dialogs then keep their plain look).
    static QString PictureFolder();
    // The style of a picture button: a normal part with the 20 x 20 minimum,
    // then the hover, pressed and disabled parts that are named (null: none).
    static QString PictureButtonStyle(const char *normal, const char *hover = nullptr, const char *pressed = nullptr,
                                      const char *disabled = nullptr);

public slots:
    // The answers of the question dialogs, for their buttons' clicked():
    // the exit question keeps the pressed button's object name
    // (gKinoveld.CloseDialogChoice), the leave-page question yes or no
    // (gKinoveld.QuestionAnswerYes); each then closes the dialog. A dialog
    // closed another way (Escape) leaves the previous answer.
    void CloseWithSenderChoice();
    void CloseAnsweringYes();
    void CloseAnsweringNo();

protected:
    explicit VideoDialog(QWidget *parent);

    // After the form is built: the window flags, the base size, the scale
    // (gRepairProgram.Scale from the start-up scale and "ResizeAppforDPI"),
    // then the geometry function.
    void SetUpFrame(Qt::WindowFlags flags, int baseWidth, int baseHeight);
    void ApplyLayout(LayoutTable table);
    // The title strip: white, "Segoe UI Semibold" 10 pt bold, centred, the
    // translated title; the bottom strip white.
    static void StyleTitle(QLabel *title, QLabel *bottomStrip, const QString &text);
    // A text button: the bold title font, its text colour in every group and
    // its translated text.
    static void StyleTextButton(QPushButton *button, const QString &text, const QColor &colour = QColor(Qt::black));
    // Pictures of the scale's set; nothing between the sets.
    static void SetTitleIcon(QLabel *label);
    static void SetSeparator(QLabel *label);
    static void SetPictureLabel(QLabel *label, const char *picture);
    static void SetPictureButton(QPushButton *button, const char *normal, const char *hover = nullptr,
                                 const char *pressed = nullptr, const char *disabled = nullptr);

    // On a language change: the form's texts, then the dialog's own title,
    // texts and separator, then the geometry.
    virtual void Retranslate() = 0;

    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LayoutTable m_layout;
    int m_baseWidth = 0;
    int m_baseHeight = 0;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// A notice with one OK button: the caller puts the sentence in with
// SetMessage and runs it with exec(); OK closes it.
class InfoDlgClass : public VideoDialog, public Ui::RefDialog
{
    Q_OBJECT
public:
    explicit InfoDlgClass(QWidget *parent = nullptr);
    void SetLanguageGeometry() override;
    // The sentence shown; kept across language changes.
    void SetMessage(const QString &text);
    QString Message() const { return m_message; }

public slots:
    void OnOk();

protected:
    void Retranslate() override;

private:
    void StyleFrame();
    QString m_message;
};
