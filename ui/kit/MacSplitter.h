// The splitter of the result page with its thin themed handle.
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

class MacSplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    MacSplitterHandle(Qt::Orientation orientation, QSplitter *parent);
    ~MacSplitterHandle() override;

    // Panes above each other: the base hint 3 pixels taller; side by side:
    // 1 pixel wide.
    QSize sizeHint() const override;

protected:
    // Panes above each other: light-grey top line, grey bottom line and
    // the theme grey between; side by side: one light-grey line.
    void paintEvent(QPaintEvent *event) override;
};

class MacSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit MacSplitter(QWidget *parent = nullptr);
    ~MacSplitter() override;

protected:
    QSplitterHandle *createHandle() override;
};
