// The drop-down of the option menu's "More ..." entry: one widget action
// whose frame holds two tiles, the left and right half of a pill, with the
// forensic hash tools at positions 2 and 3 of GlobalApp::ForensicToolList.
// Choosing a tile makes its tool the option menu's own hash entry (the
// tool shown there takes the chosen tile's place) and opens its page. The
// main window restyles the tiles for the theme and page on every switch.
#pragma once

#include <QWidgetAction>

class MenuItemsButton;
class QFrame;
class QLabel;

class myCustomWidgetAction : public QWidgetAction
{
    Q_OBJECT
public:
    explicit myCustomWidgetAction(QObject *parent = nullptr);

    // The frame with the two tiles and the separator between them, a child
    // of `parent`; no style sheet until SetPageStyle. Built once: later
    // requests get null, so that the default widget is used.
    QWidget *createWidget(QWidget *parent) override;

    // The tiles' texts for the language, their pictures for the theme.
    void RetranslateOptions();
    void ApplyThemePictures();
    // The tiles' sheets for the theme and, in the Vibrant theme, the page
    // (a page without a look of its own keeps the last), then their text
    // colour.
    void SetPageStyle(int pageId);
    void ApplyTextPalette();
    // Both tiles from the tools now at positions 2 and 3.
    void RefreshOptions();

    int PageId() const { return m_pageId; }

    MenuItemsButton *m_pOption1 = nullptr;
    MenuItemsButton *m_pOption2 = nullptr;
    QLabel *m_pSeparator = nullptr;

public slots:
    void OnOption1MouseEnter(unsigned int toolId);
    void OnOption1MouseLeave(unsigned int toolId);
    void OnOption1Clicked(unsigned int toolId);
    void OnOption2MouseEnter(unsigned int toolId);
    void OnOption2MouseLeave(unsigned int toolId);
    void OnOption2Clicked(unsigned int toolId);

private:
    // The tile of the tool at `position`: picture, text (elided with a tool
    // tip when too long), position and id.
    void RenderTile(MenuItemsButton *tile, quint32 position, bool text, bool picture);
    // A tile's picture of `toolId`, highlighted or not.
    void ShowToolPicture(MenuItemsButton *tile, unsigned int toolId, bool highlighted);
    // The clicked tool and the option menu's tool change places.
    void ChooseTool(unsigned int toolId);

    QFrame *m_pContainer = nullptr;
    int m_pageId = 0;
};
