/*
 * Sizes and paints a hint window holding an icon and a single line of text. CalcHintRect also sets
 * the font and the face colour that Paint uses, so it has to run before the window is painted.
 * Both pass the text through SingleLineHint, so the width measured is that of the line drawn.
 */
#include "TDevodirHint.h"

#include "GdiBlend.h"
#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "TVistaOptik.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// The text keeps this much room to the icon's room.
constexpr int32_t HintTextGap = 5;

} // namespace

QString SingleLineHint(const TQVString& hint)
{
    QString line = QString::fromStdString(hint);
    // The pair goes first, so that a Windows line end becomes one blank and not two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Hints are made of the text table's captions, which double an ampersand
    // that is meant to show (a single one marks the access key there).
    line.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return line;
}

TDevodirHint::TDevodirHint(QWidget* owner) : THintWindow(owner)
{
    BorderWidth = 0;
    BevelInner = false;
    BevelOuter = false;
}

TDevodirHint::~TDevodirHint() = default;

QRect TDevodirHint::CalcHintRect(int32_t maxWidth, const TQVString& hint, void* data)
{
    CanvasFont.setFamily(QString::fromStdString(GlobalFontName));
    // The small-tree difference is subtracted: 14 - (-2) = 16 by default.
    CanvasFont.setPointSize(std::max(1, DefaultFontSize - TreeSmallFontSizeDiff));
    Color = ThemeColor;
    FontColor = SkinFontColor;
    const QRect base = THintWindow::CalcHintRect(maxWidth, hint, data);
    const QFontMetrics metrics(CanvasFont);
    const QString line = SingleLineHint(hint);
    const int32_t cx = metrics.horizontalAdvance(line);
    const int32_t cy = metrics.height();
    // Only the position comes from the base class, and maxWidth does not limit the width. In a
    // window of this size Paint takes IconRoom + 5 off the left, which leaves the text cx + 15
    // pixels to be centred in.
    return QRect(base.left(), base.top(), cx + IconRoom + 20, std::max(cy, MinimumTextHeight));
}

// Empty on purpose of the override: the base class's frame painting does not run, and Paint draws
// the border itself.
void TDevodirHint::NCPaint(QPainter&) {}

void TDevodirHint::Paint(QPainter& canvas)
{
    const int32_t w = width();
    const int32_t h = height();
    const QImage& icon = SkinPictures().HintInfo;
    if (!icon.isNull()) {
        QImage face(w, h, QImage::Format_ARGB32);
        face.fill(Color);
        const int32_t at = (h - icon.width()) / 2;
        TransparentBltTopLeftKey(face, at, at, icon.width(), icon.height(), icon);
        canvas.drawImage(0, 0, OpaqueView(face));
    }
    QRect text = rect();
    text.setLeft(text.left() + IconRoom + HintTextGap);
    canvas.setFont(CanvasFont);
    canvas.setPen(SkinFontColor);
    canvas.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, SingleLineHint(Caption()));
    canvas.setPen(QColor(255, 255, 255));
    // Without a brush the rectangle is an outline only and does not cover the text.
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(0, 0, w - 3, h - 3);
}
