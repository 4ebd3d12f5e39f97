/*
 * Chooses the size of each of seven dialogs and the rectangles of its widgets, and returns them as
 * one LayoutTable. Most functions start from the English values and replace a few rectangles for
 * the language codes they single out; a code that matches no branch keeps the English ones.
 * Nothing is stored between calls, so a caller may change its table freely. Entries are tied to
 * widgets by object name, so a name changed in a form has to change here too.
 */
#include "photo_repair/ui/DialogLayouts.h"

#include <QStringList>

namespace photolayouts {

namespace {

// Compares whole entries, case-sensitively: in "DE FR" the code "DE" matches, while "de", "D" and
// an empty code do not. The list needs single spaces, since split keeps empty parts and a double
// space would let an empty code match.
bool In(const QString &language, const char *codes)
{
    return QString::fromLatin1(codes).split(QLatin1Char(' ')).contains(language);
}

} // namespace

LayoutTable AdvancedRepair(const QString &language)
{
    // Each variant ends above the bottom bar label_3, which starts at y 232: English at 40 + 160 =
    // 200, FR at 210, ES at 30 + 190 = 220.
    QRect message(140, 40, 345, 160);
    if (In(language, "DE DU BR HI"))
        message = QRect(140, 30, 345, 180);
    else if (language == QLatin1String("FR"))
        message = QRect(140, 40, 345, 170);
    else if (language == QLatin1String("ES"))
        message = QRect(140, 30, 345, 190);
    // String_label keeps the form's rectangle.
    return {QSize(502, 275),
            {{"frame", QRect(1, 0, 501, 275)},
             {"NextBtn", QRect(290, 240, 90, 26)},
             {"cancle", QRect(393, 240, 90, 26)},
             {"label", message},
             {"label_8", QRect(1, 1, 498, 25)},
             {"label_3", QRect(1, 232, 498, 40)},
             {"label_4", QRect(13, 2, 24, 24)},
             {"label_2", QRect(20, 50, 104, 99)}}};
}

// The code is ignored, so one geometry serves every language. label_2 is 61 high because its
// English text has two lines; the exit question's single line gets 41.
LayoutTable BackQuestion(const QString &)
{
    return {QSize(494, 176),
            {{"frame", QRect(1, 0, 493, 175)},
             {"NoBtn", QRect(389, 140, 88, 25)},
             {"YesBtn", QRect(289, 140, 88, 25)},
             {"label_2", QRect(120, 42, 331, 61)},
             {"label_3", QRect(10, 2, 24, 24)},
             {"label_4", QRect(1, 125, 491, 48)},
             {"label_5", QRect(20, 40, 66, 66)},
             {"label_8", QRect(1, 2, 491, 25)}}};
}

LayoutTable ExitQuestion(const QString &)
{
    // Apart from the message label_2 and the icon label_5 this equals BackQuestion, so a change to
    // the shared buttons, strip or bar belongs in both.
    return {QSize(494, 176),
            {{"frame", QRect(1, 0, 493, 175)},
             {"NoBtn", QRect(389, 140, 88, 25)},
             {"YesBtn", QRect(289, 140, 88, 25)},
             {"label_2", QRect(120, 60, 261, 41)},
             {"label_3", QRect(10, 2, 24, 24)},
             {"label_4", QRect(1, 125, 491, 48)},
             {"label_5", QRect(20, 45, 66, 66)},
             {"label_8", QRect(1, 2, 491, 25)}}};
}

LayoutTable ReferenceFile(const QString &language)
{
    // The caption follows the check box, which covers x 30 to 49, and shares its y and height so
    // that both line up. The listed languages end at x 456, the others at 406.
    const QRect caption = In(language, "DE FR IT ES JA CN KO") ? QRect(55, 140, 401, 27) : QRect(55, 140, 351, 27);
    return {QSize(514, 232),
            {{"RefBrowse_Btn", QRect(401, 80, 101, 25)},
             {"RefRepairBtn", QRect(296, 193, 96, 29)},
             {"String_label", QRect(24, 45, 381, 21)},
             {"cancle", QRect(404, 193, 96, 29)},
             {"frame", QRect(1, 0, 513, 231)},
             {"RefPath_Edit", QRect(30, 80, 351, 22)},
             {"label_3", QRect(1, 185, 510, 45)},
             {"label_4", QRect(10, 2, 24, 24)},
             {"label_8", QRect(1, 1, 511, 25)},
             {"label", QRect(30, 43, 321, 21)},
             {"refe_CheckBox", QRect(30, 140, 20, 27)},
             {"label_2", caption}}};
}

LayoutTable SavingFinish(const QString &language)
{
    // link is the clickable button and rest the text after it, so the two are set as a pair: in
    // English link covers x 150 to 230 and rest begins at 230.
    QRect link(150, 94, 81, 21);
    QRect rest(230, 80, 231, 50);
    if (In(language, "DE FR")) {
        link = QRect(132, 80, 120, 28);
        rest = QRect(245, 75, 231, 55);
    } else if (language == QLatin1String("IT")) {
        link = QRect(132, 84, 120, 28);
        rest = QRect(245, 70, 231, 55);
    } else if (language == QLatin1String("ES")) {
        link = QRect(132, 94, 120, 28);
        rest = QRect(245, 80, 270, 55);
    } else if (language == QLatin1String("JA")) {
        link = QRect(145, 94, 105, 28);
        rest = QRect(250, 80, 250, 65);
    } else if (language == QLatin1String("CN")) {
        link = QRect(150, 94, 81, 28);
        rest = QRect(230, 80, 231, 55);
    } else if (language == QLatin1String("KO")) {
        link = QRect(150, 94, 90, 28);
        rest = QRect(245, 80, 231, 55);
    } else if (language == QLatin1String("DU")) {
        link = QRect(125, 94, 100, 21);
        rest = QRect(210, 80, 231, 50);
    } else if (language == QLatin1String("BR")) {
        link = QRect(125, 94, 100, 21);
        rest = QRect(220, 80, 231, 50);
    } else if (language == QLatin1String("HI")) {
        link = QRect(150, 94, 100, 21);
        rest = QRect(255, 80, 231, 50);
    }
    const QRect saved = language == QLatin1String("BR") ? QRect(135, 60, 241, 31) : QRect(150, 60, 241, 31);
    return {QSize(498, 174),
            {{"ViewSavedFiles", link},
             {"label_5", saved},
             {"label_4", rest},
             {"label_3", QRect(10, 2, 24, 24)},
             {"OkBtn", QRect(395, 140, 90, 26)},
             {"frame", QRect(1, 0, 497, 173)},
             {"label", QRect(130, 80, 261, 31)},
             {"label_2", QRect(20, 50, 75, 66)},
             {"label_8", QRect(2, 2, 493, 25)},
             {"lower_barlabel", QRect(2, 135, 494, 37)}}};
}

LayoutTable StopQuestion(const QString &language)
{
    // label_6 follows at y 80 whatever the language; the default question ends at 30 + 41 = 71,
    // the FR one at 79.
    QRect question(130, 30, 301, 41);
    if (language == QLatin1String("DE"))
        question = QRect(130, 40, 301, 55);
    else if (language == QLatin1String("FR"))
        question = QRect(130, 30, 301, 49);
    else if (language == QLatin1String("IT"))
        question = QRect(130, 30, 301, 50);
    // OkBtn_2 at the left is the Yes button of this question and OkBtn at the right is No, which
    // the names do not tell.
    return {QSize(498, 174),
            {{"frame", QRect(0, 1, 497, 173)},
             {"OkBtn", QRect(390, 135, 90, 26)},
             {"OkBtn_2", QRect(290, 135, 90, 26)},
             {"label", QRect(160, 40, 281, 41)},
             {"label_2", question},
             {"label_3", QRect(10, 2, 24, 24)},
             {"label_4", QRect(1, 123, 494, 48)},
             {"label_5", QRect(20, 35, 66, 66)},
             {"label_6", QRect(130, 80, 341, 41)},
             {"label_8", QRect(1, 2, 495, 25)}}};
}

LayoutTable RepairFinish(const QString &language)
{
    // DU counts as wide too, so the choices below must test dutch first: testing wide first would
    // give DU the 510 pixels of BR and HI instead of 520.
    const bool dutch = language == QLatin1String("DU");
    const bool wide = dutch || In(language, "BR HI");
    QRect message(150, 38, 349, 89);
    if (In(language, "DE FR JA CN KO"))
        message = QRect(110, 38, 349, 89);
    else if (language == QLatin1String("IT"))
        message = QRect(110, 38, 349, 91);
    else if (language == QLatin1String("ES"))
        message = QRect(110, 30, 349, 110);
    else if (wide)
        message = QRect(110, 25, 410, 120);
    return {dutch ? QSize(520, 184) : wide ? QSize(510, 184) : QSize(498, 174),
            {{"OkBtn", dutch ? QRect(395, 145, 100, 26) : wide ? QRect(395, 140, 100, 26) : QRect(395, 140, 90, 26)},
             {"frame", dutch ? QRect(1, 0, 518, 183) : wide ? QRect(1, 0, 508, 183) : QRect(1, 0, 497, 173)},
             {"label", QRect(130, 80, 261, 31)},
             {"label_2", QRect(20, 50, 66, 66)},
             {"label_3", QRect(10, 2, 24, 24)},
             {"label_8", wide ? QRect(2, 2, 504, 25) : QRect(2, 2, 493, 25)},
             {"lower_barlabel",
              dutch ? QRect(2, 135, 514, 43) : wide ? QRect(2, 135, 504, 43) : QRect(2, 135, 494, 37)},
             {"repairedLabl", message}}};
}

} // namespace photolayouts
