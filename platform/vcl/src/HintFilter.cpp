#include "HintFilter.h"

#include <QColor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPalette>
#include <QRect>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

QString WrapHintText(const QString& text, int maxWidth, const QFontMetrics& metrics)
{
    if (maxWidth <= 0)
        return text;
    QStringList lines;
    for (const QString& paragraph : text.split('\n')) {
        QString line;
        for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > maxWidth) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        lines << line;
    }
    return lines.join('\n');
}

bool HintFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !m_handler)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->toolTip().isEmpty())
        return false;
    TQVString text = widget->toolTip().toStdString();
    bool canShow = true;
    THintInfo info;
    m_handler(text, canShow, info);
    if (!canShow || text.empty()) {
        QToolTip::hideText();
        return true;
    }
    QPalette palette = QToolTip::palette();
    // The colour is red in the low byte.
    palette.setColor(QPalette::ToolTipBase,
                     QColor(int(info.HintColor & 0xFF), int((info.HintColor >> 8) & 0xFF), int((info.HintColor >> 16) & 0xFF)));
    QToolTip::setPalette(palette);
    const QString shown = WrapHintText(QString::fromStdString(text), info.HintMaxWidth, QFontMetrics(QToolTip::font()));
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shown, widget, QRect(), info.HideTimeout);
    return true;
}
