// A translator that answers every non-empty text with "context|text", so a
// test reads which translation context a widget used for each text.
#pragma once

#include <QLatin1String>
#include <QString>
#include <QTranslator>

class ContextTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (!sourceText || !*sourceText)
            return QString();
        return QLatin1String(context) + QLatin1Char('|') + QLatin1String(sourceText);
    }
    bool isEmpty() const override { return false; }
};
