#pragma once
// The component pack's memo: a plain-text edit with word wrap and both scroll
// bars as needed, on a colour with an optional background picture at its
// top-left corner (not tiled, it does not scroll with the text).

#include "DeferredPicture.h"
#include "TQVString.h"

#include <QColor>
#include <QImage>
#include <QPlainTextEdit>

#include <cstdint>
#include <functional>

class TElMemo : public QPlainTextEdit
{
public:
    explicit TElMemo(QWidget* parent = nullptr);

    TQVString Text() const { return toPlainText().toStdString(); }
    void SetText(const TQVString& text) { setPlainText(QString::fromStdString(text)); }

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);
    // The background picture, shown while UseBackground is on.
    const QImage& Background() const { return m_background.Get(); }
    void SetBackground(const QImage& picture);
    // The background picture drawn by make when it is first needed.
    void SetBackgroundLater(std::function<QImage()> make);
    bool UseBackground() const { return m_useBackground; }
    void SetUseBackground(bool use);
    bool BorderNone() const { return frameShape() == QFrame::NoFrame; }
    void SetBorderNone(bool none) { setFrameShape(none ? QFrame::NoFrame : QFrame::StyledPanel); }

    // Colours of both scroll bars and of the selection (with and without the
    // focus) and their texts.
    QColor ScrollBarColor{Qt::lightGray};
    QColor FocusedSelectColor{Qt::darkBlue};
    QColor FocusedSelectTextColor{Qt::white};
    QColor HideSelectColor{Qt::gray};
    QColor HideSelectTextColor{Qt::white};
    bool ScrollBarTrackHints = true;
    // Applies the scroll bar and selection colours above.
    void ApplyColors();

    intptr_t Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color{Qt::white};
    QColor m_fontColor{Qt::black};
    DeferredPicture m_background;
    bool m_useBackground = false;
};
