// The drop-down of the option menu's "More ..." entry: one widget action
// whose frame holds two tiles, the forensic hash tools at positions 2 and 3
// of GlobalApp::ForensicToolList. Choosing a tile and the header styles of
// the pages arrive with the drop-down's own work; until then they do
// nothing.
#pragma once

#include <QWidgetAction>

class MenuItemsButton;
class QFrame;

class myCustomWidgetAction : public QWidgetAction
{
    Q_OBJECT
public:
    explicit myCustomWidgetAction(QObject *parent = nullptr);

    // The frame with the two tiles (normal pictures, translated texts,
    // elided with a tool tip when too long), a child of `parent`.
    QWidget *createWidget(QWidget *parent) override;

    void RetranslateEntries();
    void ApplyThemeIcons();
    void SetPageStyle(int pageId);

    MenuItemsButton *m_pOption1 = nullptr;
    MenuItemsButton *m_pOption2 = nullptr;

public slots:
    void OnOption1MouseEnter(unsigned int toolId);
    void OnOption1MouseLeave(unsigned int toolId);
    void OnOption1Clicked(unsigned int toolId);
    void OnOption2MouseEnter(unsigned int toolId);
    void OnOption2MouseLeave(unsigned int toolId);
    void OnOption2Clicked(unsigned int toolId);

private:
    // Text, picture, id and position of the tile from the tool at `position`.
    void FillTile(MenuItemsButton *tile, quint32 position);

    QFrame *m_pContainer = nullptr;
    int m_pageId = 0;
};
