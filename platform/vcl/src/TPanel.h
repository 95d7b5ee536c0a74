#pragma once
// The class library's panel: a plain child window filled with its colour,
// optionally with a one-pixel border, bevels and a caption centred in it.
// Children are placed by their owner.

#include "TQVString.h"

#include <QColor>
#include <QWidget>

#include <cstdint>

// The look of a bevel edge: none, sunk (shadow at the top and left), raised
// (shadow at the bottom and right), or a blank line in the panel's colour.
enum TBevelCut
{
    bvNone,
    bvLowered,
    bvRaised,
    bvSpace
};

class TPanel : public QWidget
{
public:
    explicit TPanel(QWidget* parent = nullptr);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    // A one-pixel border in the shadow colour around the panel.
    bool SingleBorder() const { return m_border; }
    void SetSingleBorder(bool border);
    // The outer bevel lies on the panel's edge, the inner one inside it; each
    // is one pixel wide. Both none by default.
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut cut);
    // Drawn centred in the panel in the font's colour (the palette's window
    // text); none by default.
    TQVString Caption() const { return m_caption; }
    void SetCaption(const TQVString& caption);

    intptr_t Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color{Qt::lightGray};
    bool m_border = false;
    TBevelCut m_bevelOuter = bvNone;
    TBevelCut m_bevelInner = bvNone;
    TQVString m_caption;
};
