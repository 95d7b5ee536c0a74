#pragma once
// The LED of the z-controls pack: lit or unlit, red, yellow or green, round
// or square. A blinking LED alternates between lit and unlit every 500 ms;
// Lit() keeps the state set, LitShown() the one painted now.

#include <QTimer>
#include <QWidget>

#include <cstdint>

enum class TLedColor
{
    Red,
    Yellow,
    Green
};

class TzLed : public QWidget
{
public:
    explicit TzLed(QWidget* parent = nullptr);

    bool Lit() const { return m_lit; }
    void SetLit(bool lit);
    TLedColor LedColor() const { return m_color; }
    void SetLedColor(TLedColor color);
    bool Blinking() const { return m_blink.isActive(); }
    void SetBlinking(bool blinking);
    bool Square() const { return m_square; }
    void SetSquare(bool square);

    // The state painted now: Lit(), turned over in every second blink phase.
    bool LitShown() const { return m_blinkPhase ? !m_lit : m_lit; }
    // The colour painted now.
    QColor ShownColor() const;

    static constexpr int BlinkInterval = 500;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_lit = false;
    bool m_square = false;
    bool m_blinkPhase = false;
    TLedColor m_color = TLedColor::Red;
    QTimer m_blink;
};
