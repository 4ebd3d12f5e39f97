// A flat button of a picture and a caption side by side (Select Files,
// Select Folder, Remove). While enabled, hovering shows the picture's dark
// variant and leaving the plain one; a disabled button keeps its picture
// and stays silent.
#pragma once

#include <QPushButton>

class QLabel;

class CustomBrowseButton : public QPushButton
{
    Q_OBJECT
public:
    enum Type : int { SelectFiles = 0, SelectFolder = 1, Remove = 2 };
    // `style` 10 takes the hashing page's Vibrant pictures ("Hash" in their
    // names); other pages pass their own number.
    CustomBrowseButton(int style, int type, QWidget *parent = nullptr);

    QLabel *IconLabel() const { return m_pIcon; }
    QLabel *CaptionLabel() const { return m_pCaption; }
    int Type() const { return m_type; }
    // The picture shown on hover (`hover`) or after it, by theme and type.
    QString PicturePath(bool hover) const;

signals:
    void OnMouseLeave();
    void OnMouseEnter();
    void OnItemClicked(unsigned int nButtonType);
    void MousePressed();

public slots:
    void OnBrowseButtonClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void InitButton();

    int m_style;
    int m_type;
    QLabel *m_pIcon = nullptr;
    QLabel *m_pCaption = nullptr;
};
