/*
 * Answers Qt's tool-tip events with the application's own hints. eventFilter takes the widget's
 * tool tip, lets the handler change or refuse it, then shows it either through showInWindow or,
 * when no window class is set, in Qt's tool tip with the text wrapped here. m_hinted and
 * m_hideTimer belong to the hint showing in the own window, and releaseWindow clears both however
 * that hint ends.
 */
#include "HintFilter.h"

#include <QColor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QHelpEvent>
#include <QPalette>
#include <QRect>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

QString WrapHintText(const QString& text, int maxWidth, const QFontMetrics& metrics)
{
    if (maxWidth <= 0)
        return text;
    QStringList lines;
    for (const QString& paragraph : text.split('\n')) {
        QString line;
        for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            // The test for an empty line lets a word wider than maxWidth stand alone; without it
            // an empty line would be pushed ahead of that word.
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > maxWidth) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // Runs for an empty paragraph too, so blank lines in the text survive the wrapping.
        lines << line;
    }
    return lines.join('\n');
}

namespace {

// The pointer's own height: a hint shows below it.
constexpr int HintPointerHeight = 20;

QColor HintColour(uint32_t colour)
{
    // The colour is red in the low byte.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

} // namespace

QRect PlaceHintWindow(const QSize& size, const QPoint& pointer, const QRect& screen)
{
    int x = pointer.x();
    int y = pointer.y() + HintPointerHeight;
    // With a screen 1080 high from 0, the pointer at 1060 and a hint 40 high, 1080 + 40 passes the
    // bottom, so y becomes 1060 - 40 - 2 = 1018.
    if (y + size.height() > screen.y() + screen.height())
        y = pointer.y() - size.height() - 2;
    // The screen's left and top edges are applied last, so a hint larger than the screen still
    // shows its beginning.
    x = std::max(screen.x(), std::min(x, screen.x() + screen.width() - size.width()));
    y = std::max(screen.y(), std::min(y, screen.y() + screen.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

HintFilter::HintFilter(const TShowHintEvent& handler, const THintWindowClass* windowClass)
    : m_handler(handler), m_windowClass(windowClass)
{
    m_hideTimer.setSingleShot(true);
    QObject::connect(&m_hideTimer, &QTimer::timeout, this, [this] { releaseWindow(); });
}

HintFilter::~HintFilter() = default;

void HintFilter::releaseWindow()
{
    m_hideTimer.stop();
    m_hinted = nullptr;
    if (m_window)
        m_window->ReleaseHint();
}

void HintFilter::showInWindow(QWidget* widget, const QPoint& pointer, const TQVString& text, const THintInfo& info)
{
    // The window is made at the first hint and kept; a class set later does not replace it.
    if (!m_window)
        m_window = (*m_windowClass)();
    if (!m_window)
        return;
    QToolTip::hideText();
    m_window->Color = HintColour(info.HintColor);
    const QRect measured = m_window->CalcHintRect(info.HintMaxWidth, text, nullptr);
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (screen == nullptr)
        screen = widget->screen();
    // Without a screen the area is the hint's own size at the pointer, which makes PlaceHintWindow
    // return exactly the pointer's position.
    const QRect area = screen != nullptr ? screen->geometry() : QRect(pointer, measured.size());
    m_window->ActivateHint(PlaceHintWindow(measured.size(), pointer, area), text);
    m_hinted = widget;
    // A time-out of 0 or less leaves the hint up until a mouse or hide event; the timer is stopped
    // because an earlier hint may have left it running.
    if (info.HideTimeout > 0)
        m_hideTimer.start(info.HideTimeout);
    else
        m_hideTimer.stop();
}

bool HintFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_hinted.isNull() && watched == m_hinted.data() &&
        (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::Hide)) {
        // Returning false passes the event on, so the press that ends the hint still reaches the
        // widget.
        releaseWindow();
        return false;
    }
    const bool ownWindow = m_windowClass != nullptr && *m_windowClass;
    if (event->type() != QEvent::ToolTip || (!m_handler && !ownWindow))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->toolTip().isEmpty())
        return false;
    TQVString text = widget->toolTip().toStdString();
    bool canShow = true;
    THintInfo info;
    if (m_handler)
        m_handler(text, canShow, info);
    if (!canShow || text.empty()) {
        QToolTip::hideText();
        releaseWindow();
        // True consumes the event; otherwise Qt would go on to show the refused hint itself.
        return true;
    }
    const QPoint pointer = static_cast<QHelpEvent*>(event)->globalPos();
    if (ownWindow) {
        showInWindow(widget, pointer, text, info);
        return true;
    }
    // This palette is shared by all of Qt's tool tips, so the colour is set anew for each hint.
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, HintColour(info.HintColor));
    QToolTip::setPalette(palette);
    const QString shown = WrapHintText(QString::fromStdString(text), info.HintMaxWidth, QFontMetrics(QToolTip::font()));
    QToolTip::showText(pointer, shown, widget, QRect(), info.HideTimeout);
    return true;
}
