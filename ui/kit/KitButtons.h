// The kit's push buttons and the file-drop label: flat buttons that report
// hover and press (title bars, tool rows), the picture-and-text link
// buttons, and the round action button of the scan bar.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStringList>

class QMimeData;

// Flat, mouse tracking on; MouseEnter(), MouseLeave() and MousePressed()
// after Qt's own handling. Owners give pictures, sizes and tool tips.
class MyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit MyButton(QWidget *parent = nullptr);
    ~MyButton() override;

signals:
    void MouseEnter();
    void MouseLeave();
    void MousePressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// The same flat button under its own class name, for owners that style
// buttons by class.
class MyOverrideButton : public MyButton
{
    Q_OBJECT
public:
    explicit MyOverrideButton(QWidget *parent = nullptr);
    ~MyOverrideButton() override;
};

// The window buttons of the frameless title bars: flat buttons with a 12 x
// 12 icon that report hover and press like MyButton. Owners give the
// pictures and connect clicked().
class CloseTitleButton : public MyButton
{
    Q_OBJECT
public:
    explicit CloseTitleButton(QWidget *parent = nullptr);
    ~CloseTitleButton() override;
};

class MaximizeButton : public MyButton
{
    Q_OBJECT
public:
    explicit MaximizeButton(QWidget *parent = nullptr);
    ~MaximizeButton() override;
};

class MinimizeButton : public MyButton
{
    Q_OBJECT
public:
    explicit MinimizeButton(QWidget *parent = nullptr);
    ~MinimizeButton() override;
};

// The drop target of the file-type editor: reports hover, press, release
// and drags, and hands over the dropped files as local paths (at most 32;
// a link that is not a local file gives an empty path, which is kept).
// A drop without links is refused.
class MyLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyLabel(QWidget *parent = nullptr);
    ~MyLabel() override;

    static constexpr int kMaxDroppedFiles = 32;
    // The local paths of a drop's first kMaxDroppedFiles links (an empty
    // one for a link that is not a local file).
    static QStringList DroppedPaths(const QMimeData *data);

signals:
    void MouseEnter();
    void MouseLeave();
    void MousePressed();
    void MouseReleased();
    void DroppedList(const QStringList &paths);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// A flat 341 x 57 button with a small picture followed by a text; the
// picture turns to its hover form while the mouse is over it. The owner
// sets the text and the first picture.
class KitPictureTextButton : public QPushButton
{
    Q_OBJECT
public:
    ~KitPictureTextButton() override;

    QLabel *m_pIconLabel = nullptr;
    QLabel *m_pTextLabel = nullptr;

signals:
    void OnMouseLeave();
    void OnMouseEnter();
    void OnItemClicked();
    void MousePressed();

protected:
    // `picture` names the theme's normal picture ("img_VMFind"), its hover
    // form adds "Hover"; `scaledGaps` scales the grid's margins and spacing.
    KitPictureTextButton(const QString &picture, const QSize &iconSize, bool scaledGaps, QWidget *parent);

    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_picture;
};

// "Advanced Settings" with its picture (20 x 15).
class CustomAdvancedSettingsButton : public KitPictureTextButton
{
    Q_OBJECT
public:
    explicit CustomAdvancedSettingsButton(QWidget *parent = nullptr);
    ~CustomAdvancedSettingsButton() override;

public slots:
    void OnAdvancedSettingsButtonClicked();
};

// The virtual-machine search link with its picture (20 x 20).
class CustomVMFindButton : public KitPictureTextButton
{
    Q_OBJECT
public:
    explicit CustomVMFindButton(QWidget *parent = nullptr);
    ~CustomVMFindButton() override;

public slots:
    void OnVMFindButtonClicked();
};

// The scan bar's round action button, 95 x 95; its signals carry the item
// id the bar gave it. Pictures come from the bar.
class CustomRoundButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CustomRoundButton(QWidget *parent = nullptr);
    ~CustomRoundButton() override;

    void SetItemId(unsigned int itemId);

signals:
    void OnMouseLeave(unsigned int itemId);
    void OnMouseEnter(unsigned int itemId);
    void OnItemClicked(unsigned int itemId);
    void MousePressed(unsigned int itemId);

public slots:
    void OnCustomRoundButtonClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    unsigned int m_itemId = 0;
};

// The sheet of a picture button without a frame of its own.
inline QString TransparentButtonStyle()
{
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px}");
}
