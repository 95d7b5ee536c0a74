#pragma once
// The application's show-hint event on Qt's tool tips: before a widget's hint
// shows, the handler may change its text, refuse it, or set its colour, the
// width at which it wraps and how long it stays.

#include "THintInfo.h"
#include "TQVString.h"

#include <QObject>
#include <QString>

#include <functional>

class QFontMetrics;

using TShowHintEvent = std::function<void(TQVString& hintText, bool& canShow, THintInfo& hintInfo)>;

// The hint text wrapped at `maxWidth` pixels: words (split at blanks) are
// gathered on a line while it stays within the width; a line holds one word
// at least. A width of 0 or less leaves the text as it is.
QString WrapHintText(const QString& text, int maxWidth, const QFontMetrics& metrics);

// Watches every tool-tip request of the application and shows the hint as
// the handler decides; without a handler Qt shows it as usual.
class HintFilter : public QObject
{
public:
    explicit HintFilter(const TShowHintEvent& handler) : m_handler(handler) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TShowHintEvent& m_handler;
};
