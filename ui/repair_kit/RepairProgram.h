// The state a repair program's windows and dialogs read: which program this
// is, the screen scale, the interface language, the program folder, the
// product key, the main window and the one drag flag of its frameless
// windows. The program's start-up fills it.
#pragma once

#include "ui/about_box/AboutBoxParts.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace platform {
class SettingsStore;
}

enum class RepairProduct { Mendolith, Kinoveld };

struct RepairProgram
{
    RepairProduct Product = RepairProduct::Mendolith;
    float Scale = 1.0f; // every pixel size is multiplied by it and truncated
    aboutbox::LanguageFlags LanguageFlags{};
    QString AppDirPath;      // the program folder; empty: the executable's
    QString SettingsRegPath; // the product key
    QPointer<QWidget> MainWindow;
    // True from a left press inside a frameless window's title strip to the
    // next release; one flag for all the program's windows.
    bool DialogDragActive = false;

    QString LanguageCode() const { return aboutbox::LanguageCode(LanguageFlags); }
    void SetLanguage(const QString &code) { aboutbox::SetLanguage(LanguageFlags, code); }
    // 0 English, then DE, FR, IT, ES, JA, CN, KO, DU, BR, HI (1 to 10).
    int LanguageIndex() const;
    QString ProgramFolder() const;
    // Where its translations and licence texts are: AppDirPath when set,
    // else platform::DataDir().
    QString DataFolder() const;

    // The picture folder of the current scale (see PictureFolderOf).
    QString PictureFolder(bool korean = false) const { return PictureFolderOf(Scale, Product, korean); }
    // ":/images/96-DPI/" at 1, ":/images/120-DPI/" at 1.25 (the video
    // program: "125-DPI"), ":/images/144-DPI/" from 1.5; empty otherwise.
    // The Korean pictures lie under ":/images/Korean/".
    static QString PictureFolderOf(float scale, RepairProduct product, bool korean = false);

    std::unique_ptr<platform::SettingsStore> ProductKey() const;
    // A text of the product key; empty when missing.
    QString ProductKeyText(const QString &name) const;
    // The maker's help site, the product key's "HelpSite" without blanks or
    // a closing slash; empty when none is set.
    QString HelpSite() const;
    // The help pages' language code of a language (0 to 10): en de fr it es
    // jp cn ko nl pt hi; "en" for any other value.
    static QString HelpPageCode(int language);
};

// The start of a repair program before its application object exists, for
// gRepairProgram's product and key: the xcb platform where a display is set
// and none is chosen, the scale from "ResizeAppforDPI" (written as true when
// missing) and the screen, put into this process's environment for Qt.
// Returns the scale.
float PrepareRepairScreenScale();
// Right after the application object: the organisation and the program's
// name, the pending events, the fonts (UseRepairProgramFonts) and the
// colours (UseRepairProgramPalette).
void BeginRepairApplication(const QString &programName);

// The colours of a repair program's windows: the style's own light palette
// whatever the desktop's theme. Their pictures are drawn for a light look
// (white dialogs, blue and grey button faces); a dark desktop palette would
// put light words on them.
void UseRepairProgramPalette();

// The fonts of a repair program's windows: the Windows names the forms ask
// for mapped to the fonts here, and "Segoe UI", the interface font of the
// system the layouts were measured on, for every widget whose form names no
// family. After the application object exists.
void UseRepairProgramFonts();

// The one instance of the running program.
extern RepairProgram gRepairProgram;
