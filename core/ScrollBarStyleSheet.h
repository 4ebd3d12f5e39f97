// The scaled style sheets of the three themes: scroll bars, trees with
// their headers, list views and file dialogs. Composed once, at start-up,
// with the layout scale in force then (GlobalApp::UiScale), into
// GlobalApp::ThemeStyleStrings 77 to 116; never composed again (a theme
// switch only applies other strings).
#pragma once

#include <QObject>
#include <QString>

class ScrollBarStyleSheet : public QObject
{
    Q_OBJECT
public:
    // Composes strings 114 to 116, the scroll strings (77 to 98), the tree
    // strings (99 to 110) and the list strings (111 to 113).
    ScrollBarStyleSheet();

    // The small and the large scroll-bar sheet from eight colour texts
    // ("#RRGGBB" or empty): vertical track, handle, hover, pressed, then the
    // same four of the horizontal bar.
    static QString BuildScrollSheet(const QString &verticalTrack, const QString &verticalHandle,
                                    const QString &verticalHover, const QString &verticalPressed,
                                    const QString &horizontalTrack, const QString &horizontalHandle,
                                    const QString &horizontalHover, const QString &horizontalPressed);
    static QString BuildLargeScrollSheet(const QString &verticalTrack, const QString &verticalHandle,
                                         const QString &verticalHover, const QString &verticalPressed,
                                         const QString &horizontalTrack, const QString &horizontalHandle,
                                         const QString &horizontalHover, const QString &horizontalPressed);
};

// The tree and scroll strings of the volume-scan page, which takes the
// colours of the flow that opened it.
struct VolumeScanStyle
{
    int treeString;
    int scrollString;
};
VolumeScanStyle VolumeScanStyleStrings(int sourcePageId);
