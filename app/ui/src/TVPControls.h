#pragma once
// The viewport layout buttons: eight monitor layouts (how a monitor is divided
// into viewports) and eight tile layouts (how many images the active viewport
// shows). Never shown on its own: it is the first page of every side panel and
// one page per monitor of the viewport selection popup. The buttons only call
// the controller; the controller marks the current layouts through
// ShowMonitorLayout and ShowTileLayout. GUI thread only.

#include "TForm.h"

#include <array>
#include <cstdint>

class QLabel;
class QToolButton;

class TVPControls : public TForm
{
public:
    explicit TVPControls(QWidget* owner);

    // Headings of the two groups.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    // Monitor layouts; every button has a selected twin at its place.
    QToolButton* BUTTON_1 = nullptr;
    QToolButton* BUTTON_1_sel = nullptr;
    QToolButton* BUTTON_1X1 = nullptr;
    QToolButton* BUTTON_1X1_sel = nullptr;
    QToolButton* BUTTON_1X1U = nullptr;
    QToolButton* BUTTON_1X1U_sel = nullptr;
    QToolButton* BUTTON_2X2 = nullptr;
    QToolButton* BUTTON_2X2_sel = nullptr;
    QToolButton* BUTTON_3X2 = nullptr;
    QToolButton* BUTTON_3X2sel = nullptr;
    QToolButton* BUTTON_2X3 = nullptr;
    QToolButton* BUTTON_2X3sel = nullptr;
    QToolButton* BUTTON_3X3 = nullptr;
    QToolButton* BUTTON_3X3sel = nullptr;
    QToolButton* BUTTON_4X2 = nullptr;
    QToolButton* BUTTON_4X2sel = nullptr;

    // Tile layouts: SpeedButton1..8, their twins SpeedButton9..16.
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QToolButton* SpeedButton10 = nullptr;
    QToolButton* SpeedButton11 = nullptr;
    QToolButton* SpeedButton12 = nullptr;
    QToolButton* SpeedButton13 = nullptr;
    QToolButton* SpeedButton14 = nullptr;
    QToolButton* SpeedButton15 = nullptr;
    QToolButton* SpeedButton16 = nullptr;

    // Monitor layout handlers: the controller sets layout code n on the
    // monitor of Tag.
    void BUTTON_1_selClick();
    void BUTTON_1X1_selClick();
    void BUTTON_1X1U_selClick();
    void BUTTON_2X2_selClick();
    void BUTTON_3X2Click();
    void BUTTON_2X3Click();
    void BUTTON_3X3Click();
    void BUTTON_4X2Click();
    // Tile layout handlers: the controller sets tile code n on the active
    // viewport, wherever it stands.
    void SpeedButton9Click();
    void SpeedButton10Click();
    void SpeedButton11Click();
    void SpeedButton12Click();
    void SpeedButton13Click();
    void SpeedButton14Click();
    void SpeedButton15Click();
    void SpeedButton16Click();

    // Shows the twin of a monitor layout code with a button, in front, and
    // hides the other seven; any other code hides all eight.
    void ShowMonitorLayout(int32_t code);
    // The same for a tile layout code with a button; any other code leaves
    // the marks as they are.
    void ShowTileLayout(int32_t code);

    // The button and twin of a code; null for a code without a button.
    QToolButton* MonitorLayoutButton(int32_t code) const;
    QToolButton* MonitorLayoutTwin(int32_t code) const;
    QToolButton* TileLayoutButton(int32_t code) const;
    QToolButton* TileLayoutTwin(int32_t code) const;

    // The codes with a button, in button order.
    static const std::array<int32_t, 8>& MonitorLayoutCodes();
    static const std::array<int32_t, 8>& TileLayoutCodes();

    // The layout buttons placed on the page (a tab sheet), null when none.
    static TVPControls* OnPage(const QWidget* page);

private:
    void monitorButtonClick(int32_t code);
    void tileButtonClick(int32_t code);
};
