/*
 * Holds the one shared gKinoveld object and turns stored settings into values the windows can use.
 */
#include "video_repair/ui/KinoveldProgram.h"

#include "core/StartupChoices.h"
#include "platform/SettingsStore.h"
#include "ui/repair_kit/RepairProgram.h"
#include "video_repair/engine/VideoRepairState.h"

KinoveldProgram gKinoveld;

QString KinoveldKeyPath()
{
    return KinoveldSettingsRegPath;
}

QString KinoveldInstanceKey()
{
    return QStringLiteral("86f94811-cf75-6e10-15de-f737039c3c56");
}

int KinoveldLanguage(int stored)
{
    return stored >= 0 && stored < kLanguageCount ? stored : int(LanguageEN);
}

float TakeLayoutScale()
{
    // The setting is read again at each call. With UiScale 1.5 and resizing off the result is 1.0,
    // while UiScale keeps its 1.5.
    const bool resizeOn = ReadResizeAppForDpi(*gRepairProgram.ProductKey());
    gRepairProgram.Scale = resizeOn ? gKinoveld.UiScale : 1.0f;
    return gRepairProgram.Scale;
}
