// The layout tables of Kinoveld's windows by interface language, in
// unscaled pixels (the window's scale multiplies them when applied).
// `language` is the stored "LanguageType" (0 English to 10 Hindi); any other
// value means no language is set: the main window then takes its Korean
// rows, the dialogs their English ones.
//
// Only the widgets whose texts change length take rows of their own per
// language; French, Italian, Spanish, Dutch and Brazilian Portuguese, whose
// texts run long, start from the German rows, Hindi from the English ones.
#pragma once

#include "ui/repair_kit/LayoutTable.h"

namespace videolayouts {

// The main window's fill operations: each writes every rectangle of the
// table (the window size is the caller's). With OptionShowAsDisabled 1 the
// separator SeperateLbl_10 and the More Tools button get no rectangle.
void SetEnglishGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetGermanGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetFrenchGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetItalianGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetSpanishGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetJapaneseGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetChineseGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetKoreanGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetDutchGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetBrazilGeometry(LayoutTable &table, int optionShowAsDisabled);
void SetHindiGeometry(LayoutTable &table, int optionShowAsDisabled);

// The main window's size and the rows of a language (Korean for none).
LayoutTable MainWindow(int language, int optionShowAsDisabled);

// The dialogs. The Learn More link of the advanced-repair dialog stands
// below the explanation, at the same place at every scale.
LayoutTable AdvancedRepairDlg(int language, float scale);
LayoutTable CloseApplicationDlg(int language);
LayoutTable ReferenceFileDlg(int language);
LayoutTable ReferenceRepairedDlg(int language);
LayoutTable SaveDlgClass(int language);
LayoutTable StopDlg(int language);
LayoutTable repairFinishDialog(int language);

} // namespace videolayouts
