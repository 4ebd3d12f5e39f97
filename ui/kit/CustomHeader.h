// A horizontal header with a check box at its left for "all rows": the
// owner sets the box's state from the rows and shows it.
#pragma once

#include <QHeaderView>

class QCheckBox;

class CustomHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit CustomHeader(QWidget *parent = nullptr);
    ~CustomHeader() override;

    QCheckBox *CheckBox() const { return m_pCheckBox; }

signals:
    // After the header has handled the press.
    void MousePressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCheckBox *m_pCheckBox = nullptr;
};

// The header box's sheet with the theme's checked, unchecked and partly
// checked pictures.
QString HeaderCheckBoxStyle();
