// What a repair made of a photo, as the window and the repair_photo tool
// show it. A picture counts as repaired only when its decoder (libjpeg-turbo,
// libheif) read it without a word; one it read with warnings (a grey band,
// shifted blocks) is a verdict of its own and never passes for a clean repair.
#pragma once

#include <QString>
#include <QStringList>

enum class PhotoVerdict
{
    Repaired,           // decodes without an error or a warning
    RepairedWithDamage, // decodes, but the decoder warned: damage stays visible
    Failed,             // no picture that decodes
};

// "repaired", "repaired with visible damage", "failed".
inline QString PhotoVerdictText(PhotoVerdict verdict)
{
    switch (verdict) {
    case PhotoVerdict::Repaired:
        return QStringLiteral("repaired");
    case PhotoVerdict::RepairedWithDamage:
        return QStringLiteral("repaired with visible damage");
    case PhotoVerdict::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// The result code an output record carries for a window that only knows
// the codes of the writers: a picture with visible damage shows as one
// that did not load (101), a clean one keeps the writer's code.
constexpr qint16 kResultNotLoaded = 101;
constexpr qint16 kResultInvalidFile = 102;

// The check of one output: its verdict and, for damage or failure, the
// decoder's own words for the first thing it stumbled over.
struct PhotoCheck
{
    PhotoVerdict verdict = PhotoVerdict::Failed;
    QString decoderMessage;
};

// Words joined for a sentence: "a", "a and b", "a, b and c" (with lastJoin
// "and"; "or" likewise).
inline QString JoinedWords(const QStringList &words, const QString &lastJoin)
{
    if (words.size() < 2)
        return words.value(0);
    return QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")) + QLatin1Char(' ') + lastJoin
           + QLatin1Char(' ') + words.last();
}
