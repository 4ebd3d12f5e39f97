// The kit's menus: the themed menu of the title bar and the result page,
// the menu that opens over its owner on the home screen, and the
// drive-information popup of a disk tile with its text-box action.
#pragma once

#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QTextEdit>
#include <QWidgetAction>

// A menu in the theme's colours for its page; EventMenuShow() when it
// opens and again when it closes. It opens 5 pixels left of and 10 below
// where Qt places it.
class PopupMenu : public QMenu
{
    Q_OBJECT
public:
    PopupMenu(QObject *owner, int pageId, QWidget *parent = nullptr);
    ~PopupMenu() override;

signals:
    void EventMenuShow();

public slots:
    void OnRaised();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QObject> m_owner;
};

// A frameless, transparent menu that opens over its owner (its top moves up
// by the owner's height less 20); MenuHide() when it hides.
class CustomPopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CustomPopupMenu(QWidget *owner, QWidget *parent = nullptr);
    ~CustomPopupMenu() override;

signals:
    void MenuHide();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_owner;
};

// The drive-information popup of a disk tile: frameless and transparent,
// 250 pixels left of where Qt places it and down by the tile's height less
// 32. Before it shows it asks for the disk's details with
// OnAboutToShow(disk number).
class DriveInfoPopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit DriveInfoPopupMenu(QWidget *owner, QWidget *parent = nullptr);
    ~DriveInfoPopupMenu() override;

    void SetDiskNumber(int diskNumber);

signals:
    void OnAboutToShow(unsigned int diskNumber);

public slots:
    void OnAboutToShow();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_owner;
    int m_diskNumber = 0;
};

// The widget action of the drive-information popup: a white frame holding a
// read-only text box (294 x 120, or 294 x 90 for any variant but 0, times
// the scale) in the theme's look. The page fills the text box.
class DriveInfoWidgetAction : public QWidgetAction
{
    Q_OBJECT
public:
    explicit DriveInfoWidgetAction(int sizeVariant, QObject *parent = nullptr);
    ~DriveInfoWidgetAction() override;

    void SetDriveId(int driveId);
    int GetDriveId() const;

    // The frame and text box of the last createWidget() call; null before.
    QFrame *Frame() const { return m_frame; }
    QTextEdit *TextBox() const { return m_textBox; }

    // Builds the frame with its text box as a child of `parent` (public so
    // that the page can make it the action's default widget).
    QWidget *createWidget(QWidget *parent) override;

private:
    int m_driveId = 0;
    QPointer<QFrame> m_frame;
    QPointer<QTextEdit> m_textBox;
    int m_sizeVariant = 0;
};

// The scroll bars of the drive-information text box in the current theme.
QString DriveInfoScrollBarStyle();
