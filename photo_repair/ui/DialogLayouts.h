// The layout tables of the photo repair program's seven dialogs by
// interface language ("EN", "DE", ...; an unknown code takes English), in
// unscaled pixels.
#pragma once

#include "ui/repair_kit/LayoutTable.h"

#include <QString>

namespace photolayouts {

LayoutTable AdvancedRepair(const QString &language);
LayoutTable BackQuestion(const QString &language);
LayoutTable ExitQuestion(const QString &language);
LayoutTable ReferenceFile(const QString &language);
LayoutTable SavingFinish(const QString &language);
LayoutTable StopQuestion(const QString &language);
LayoutTable RepairFinish(const QString &language);

} // namespace photolayouts
