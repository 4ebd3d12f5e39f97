// Pieces the programs' About boxes share: the picture class of a screen
// scale, the interface language codes, the support link label, the licence
// agreement, the system rows and the bare grids and palettes of the box.
#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

class QDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QWidget;

namespace aboutbox {

// The picture set of a scale: exactly 1, exactly 1.25, 1.5 and more; any
// other scale has none. The scale counts with six significant digits, so a
// scale a hair off 1.25 still takes the 1.25 set.
enum class DpiClass { None, Dpi96, Dpi120, Dpi144 };
DpiClass ClassOfScale(float scale);

// A design pixel size times the scale, truncated toward zero (a single
// precision product, as every program's layout tables count it).
inline int Scaled(int design, float scale)
{
    return int(float(design) * scale);
}

// The interface language flags of a program: at most one set, in the order
// DE, FR, IT, ES, JA, CN, KO, DU, BR, HI; none set means English.
using LanguageFlags = std::array<quint8, 10>;
// "EN" when no flag is set.
QString LanguageCode(const LanguageFlags &flags);
// Sets the flag of a code; "EN" or an unknown code clears them all.
void SetLanguage(LanguageFlags &flags, const QString &code);

// The support link label's text: an anchor around the escaped name, with
// the link as its target only when it is a web address.
QString SupportLinkText(const QString &name, const QString &link);
// Opens a link handed back by the label, when it is a web address; true
// when it went to the desktop.
bool OpenSupportLink(const QString &link);
// The licence agreement "Eula_XX.pdf" of the program folder as a file URL:
// "#" or "?" in a folder name stay part of the path.
void OpenLicence(const QString &programFolder, const QString &languageCode);

// The system's name and version into two labels.
void FillSystemRows(QLabel *systemLabel, QLabel *versionLabel);

// The three looks of a picture button (normal, hover, pressed) from one
// picture.
QString ButtonStyle(const QString &picture);
// Black text in the active and inactive groups, grey when disabled.
void SetBlackText(QWidget *widget);
// A grid without margins or spacing, installed on owner when one is given.
QGridLayout *BareGrid(QWidget *owner = nullptr);
// The box's frames: "MainFrame" (the grey one-pixel border), "LabelPixmap"
// (the picture, scaled to its label) and "frame" (the light-grey text
// panel), on the near-white, application-modal dialog named "AboutDialog".
struct BoxFrames
{
    QFrame *mainFrame;
    QLabel *picture;
    QFrame *panel;
};
BoxFrames BuildBoxFrames(QDialog *dialog);
// A text row of the panel.
QLabel *PanelLabel(QFrame *panel, const char *name, int points, int weight = 50);

} // namespace aboutbox
