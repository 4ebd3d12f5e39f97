// The entries of the home option menu: `CustomOptionButton` (one option,
// picture and text side by side), `OtherMenuButton` (the "More ..." entry
// that carries the forensic drop-down) and `MenuItemsButton` (one tile of
// that drop-down, picture above text). Their owners fill the labels and
// connect the signals.
#pragma once

#include <QLabel>
#include <QPushButton>

// Shows the picture at `path` on the label (an empty picture when the
// resources lack it) and remembers the path, so that the owner can tell
// which picture an entry shows.
void SetLabelPicture(QLabel *label, const QString &path);
QString LabelPicture(const QLabel *label);

// The grey of the entries' texts outside the option menu's own palette:
// 255 in the Vibrant and Dark themes, 67 in Light, 0 in any other theme, in
// the Active, Inactive and Disabled groups.
void ApplyEntryTextPalette(QLabel *label);

class CustomOptionButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CustomOptionButton(QWidget *parent = nullptr);
    ~CustomOptionButton() override;

    // Flat and checkable, 224 x 26 times the scale: 5, the 24 x 24 picture,
    // at least 5, then the text filling the rest, 5 at the right.
    void InitButton();

    QString m_id;
    QLabel *m_pIconLabel = nullptr;
    QLabel *m_pTextLabel = nullptr;

signals:
    void OnMouseLeave();
    void OnMouseEnter();
    void OnItemClicked();

public slots:
    void OnCustomOptionButtonClicked();

protected:
    // The double click presses the button and then goes on to the widgets
    // behind it.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class OtherMenuButton : public QPushButton
{
    Q_OBJECT
public:
    explicit OtherMenuButton(QWidget *parent = nullptr);
    ~OtherMenuButton() override;

    // The option entry's look, with the text in the theme's grey.
    void InitButton();
    void ApplyTextPalette();

    QString m_id;
    QLabel *m_pIconLabel = nullptr;
    QLabel *m_pTextLabel = nullptr;

signals:
    void OnMouseLeave();
    void OnMouseEnter();
    void OnItemClicked();

public slots:
    void OnMenuButtonClicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class MenuItemsButton : public QPushButton
{
    Q_OBJECT
public:
    explicit MenuItemsButton(QWidget *parent = nullptr);
    ~MenuItemsButton() override;

    // Flat and checkable, 146 x 64 times the scale: from the top 10, the
    // 30 x 30 picture, 10, the 140 x 25 text (Roboto 9), 10, all centred.
    void InitButton();

    // The ForensicToolId the tile stands for, carried by its signals, and
    // its place in the tool list (2 or 3).
    void SetItemId(quint32 itemId);
    void SetMenuPosition(quint32 position);
    quint32 ItemId() const { return m_itemId; }
    quint32 MenuPosition() const { return m_menuPosition; }

    QLabel *m_pIconLabel = nullptr;
    QLabel *m_pTextLabel = nullptr;

signals:
    void OnMouseLeave(unsigned int itemId);
    void OnMouseEnter(unsigned int itemId);
    void OnItemClicked(unsigned int itemId);

public slots:
    void OnMenuItemsButtonClicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    quint32 m_itemId = 0;
    quint32 m_menuPosition = 0;
};
