#pragma once
// The application's show-hint event on Qt's tool tips: before a widget's hint
// shows, the handler may change its text, refuse it, or set its colour, the
// width at which it wraps and how long it stays.

#include "THintInfo.h"
#include "THintWindow.h"
#include "TQVString.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QFontMetrics;

using TShowHintEvent = std::function<void(TQVString& hintText, bool& canShow, THintInfo& hintInfo)>;

// The hint text wrapped at `maxWidth` pixels: words (split at blanks) are
// gathered on a line while it stays within the width; a line holds one word
// at least. A width of 0 or less leaves the text as it is.
QString WrapHintText(const QString& text, int maxWidth, const QFontMetrics& metrics);

// Where a hint window of this size shows for the pointer at `pointer`: below
// the pointer, moved inside the screen's rectangle (above the pointer when
// there is no room below).
QRect PlaceHintWindow(const QSize& size, const QPoint& pointer, const QRect& screen);

// Watches every tool-tip request of the application and shows the hint as
// the handler decides; without a handler Qt shows it as usual. When the
// application has a hint window class, the hint shows in a window of that
// class instead of Qt's tool tip, sized by the window, until its time-out
// runs out or the mouse leaves or presses the control.
class HintFilter : public QObject
{
public:
    explicit HintFilter(const TShowHintEvent& handler, const THintWindowClass* windowClass = nullptr);
    ~HintFilter() override;

    // The hint window of the class, once a hint has shown in it.
    THintWindow* HintWindow() const { return m_window.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showInWindow(QWidget* widget, const QPoint& pointer, const TQVString& text, const THintInfo& info);
    void releaseWindow();

    const TShowHintEvent& m_handler;
    const THintWindowClass* m_windowClass;
    std::unique_ptr<THintWindow> m_window;
    QPointer<QWidget> m_hinted;
    QTimer m_hideTimer;
};
