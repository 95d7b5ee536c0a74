#pragma once
// The skin engine gives every window the same look. Each form owns one,
// made right after the form, and passes it the controls to theme. To paint
// the caption (glyph, title, pin, close) and the background picture, the
// engine hooks the form's OnPaint, replacing it, and its OnShow, OnResize
// and OnCanResize, chaining to the form's own handlers, which is why a form
// sets those before it creates its skin. The caption colours follow whether
// the form is active. GUI thread only.

#include "TQVString.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QFontComboBox;
class QPainter;
class QWidget;
class TElMemo;
class TElPageControl;
class TElTabSheet;
class TElTree;
class TForm;
class TImage;
class TPanel;
class TTimer;
class TzColorBtn;

// The skin's fixed colours.
inline const QColor SkinBaseColor{28, 55, 55};
inline const QColor SkinGradientColor{57, 113, 113};
// The colour of themed controls (also the "skin edit colour").
inline const QColor ThemeColor{75, 147, 167};
// Highlight and shadow of themed buttons and combo boxes.
inline const QColor ThemeHighlightColor{75, 175, 197};
inline const QColor SkinCaptionTextColor{227, 240, 240};
inline const QColor SkinTextShadowColor{36, 63, 66};
inline const QColor SkinFontColor{255, 255, 255};
inline const QColor SkinButtonCellColor{30, 30, 30};
// The key colour of every transparent copy of a skin picture.
inline const QRgb SkinKeyColor = qRgb(255, 255, 0);

// The name of the background image the theme operations put on panels and
// sheets.
inline constexpr const char* SkinPanelImageName = "VistaOptikOnPanel";

// Whether the menu band shows its reconstruction section (the server
// settings' SectionReconstractionEnabled, set when the band is built); the
// section tabs take their shapes from it. On until a band says otherwise.
extern bool SectionReconstractionEnabled;

// What a section tab shows for its Tag.
struct MenuTabLook
{
    bool Selected = false;
    int32_t Code = 0;
    // 0 left end, 1 middle, 2 right end.
    int32_t Shape = 1;
    // The numbered text, 0 for none.
    int32_t TextNumber = 0;
};

// The seven menu pieces of a band, scaled to its tab size and width.
struct MenuPieceSet
{
    QImage Left;
    QImage Middle;
    QImage Right;
    QImage Def;
    QImage Over;
    QImage Sel;
    QImage Bottom;
};

// What the window buttons ask of the program beyond the skin. The program's
// shell sets them when it makes its controller form; a call not set does
// nothing, as when the program has no controller form.
// Closes the controller form, which ends the program (button 1).
using CloseProgramCall = std::function<void()>;
// Shows the start screen on a monitor numbered from 1 (button 3).
using ShowStartScreenCall = std::function<void(int32_t monitor)>;
// Hides the top menu (true) or keeps it shown (the pin, button 4).
using HideTopMenuCall = std::function<void(bool hide)>;
// The monitor (from 0) a menu band stands on, -1 for a form that is no band.
using BandMonitorCall = std::function<int32_t(const QWidget* form)>;

struct SkinProgramCalls
{
    CloseProgramCall CloseProgram;
    ShowStartScreenCall ShowStartScreenOnMonitor;
    HideTopMenuCall SetHideTopMenu;
    BandMonitorCall MenuBandMonitor;
};
extern SkinProgramCalls SkinWindowButtonCalls;

class TVistaOptik : public QObject
{
public:
    // Made by the form for itself; the form owns it (Qt parent).
    TVistaOptik(TForm* form, int32_t glyphNumber, bool autoClose, bool dropShadow, bool layered,
                bool captionOnSheet, bool noCaption, int32_t backgroundX, int32_t backgroundY);
    ~TVistaOptik() override;

    TVistaOptik(const TVistaOptik&) = delete;
    TVistaOptik& operator=(const TVistaOptik&) = delete;

    // Sets the form's caption and draws the caption again.
    void SetCaption(const TQVString& text);
    // Draws the caption image (nothing for caption-on-sheet and no-caption
    // forms).
    void DrawCaption(bool forceActive);

    // Themed controls. The flag of ThemePanel and ThemeSheet has no effect.
    void ThemePanel(QWidget* control, bool flag = false);
    void ThemeSheet(QWidget* control, bool flag, int32_t dy, int32_t dx);
    void ThemeTree(TElTree* tree, bool smallFont);
    // Kind 1: small font, 3: big font, any other: the default size.
    void ThemeMemo(TElMemo* memo, int32_t kind);
    void ThemePageControl(TElPageControl* pageControl);
    void ThemeColorButton(TzColorBtn* button);
    // The same look on a plain push button.
    void ThemeColorButton(QAbstractButton* button);
    void ThemeComboBox(QComboBox* box);
    void ThemeFontComboBox(QFontComboBox* box);
    void ThemeHotKey(QWidget* control);

    // Window buttons. The band image carries four buttons (1 close the
    // program, 2 minimise, 3 start screen, 4 pin the top menu), the corner
    // image three; an image given is kept, none redraws the one kept.
    void DrawBandButtons(TImage* image = nullptr);
    void DrawCornerButtons(TImage* image = nullptr);
    // Sets the pin state and redraws both images.
    void SetPinned(bool pinned);
    // Corner image filled black instead of with the skin background.
    void SetBlackButtonBack(bool black) { m_blackButtonBack = black; }
    // Paints one section tab of the menu band from its Tag.
    void DrawMenuTab(TImage* tab);
    // Scales this form's own copies of the menu pieces: the tab shapes to
    // tabWidth x tabHeight, the backgrounds to tabWidth x (tabHeight - 2), the
    // bottom strip to bandWidth at its own height. Until then the form draws
    // with the unscaled pieces of the skin.
    void ScaleMenuPieces(int32_t tabWidth, int32_t tabHeight, int32_t bandWidth);
    const MenuPieceSet& MenuPieces() const;
    static MenuTabLook MenuTabLookFor(intptr_t tag, bool reconstructionEnabled);
    // The font a tab's caption is painted in: the program's text size plus
    // the caption's, in heavy weight, made smaller where the caption would
    // not fit a tab of the room's size (0: no limit).
    static QFont MenuTabFont(const QString& caption, QSize room, int32_t dpi);
    // Button rectangles 1 to 4 (index 0 to 3) of an image `width` wide; the
    // corner image has no fourth (empty).
    static std::array<QRect, 4> BandButtonRects(int32_t width);
    static std::array<QRect, 4> CornerButtonRects(int32_t width);

    // Mouse handlers of the band and corner images (pixels of the image).
    void ButtonsMouseEnter(TImage* image);
    void ButtonsMouseLeave(TImage* image);
    void ButtonsMouseMove(TImage* image, int32_t x, int32_t y);
    void ButtonsMouseDown(TImage* image, int32_t x, int32_t y);
    void ButtonsMouseUp(TImage* image, int32_t x, int32_t y);

    TImage* BandImage() const { return m_bandImage; }
    TImage* CornerImage() const { return m_cornerImage; }
    bool MouseInBand() const { return m_mouseInBand; }
    // Hover flag of window button 1 to 4 (1 is the caption's close flag, 4
    // the caption's pin flag).
    bool HoverButton(int32_t button) const;

    // Button 1's action: closes the controller form, which ends the program
    // (SkinWindowButtonCalls.CloseProgram unless a form sets its own).
    std::function<void()> CloseProgram;

    // Resize borders and grips of a borderless form (built with the window
    // buttons).
    void CreateResizeBorders();
    void ResetResizeBorders();
    // Lays out the form's own bottom image "borderBottom" as a bottom grip
    // (nothing when the form has none).
    void SetupBottomGrip();
    TPanel* LeftBorder() const { return m_leftBorder; }
    TPanel* RightBorder() const { return m_rightBorder; }
    TPanel* BottomBorder() const { return m_bottomBorder; }
    // The grip image of a kind (1 right, 2 left, 3 bottom, 4 bottom-right,
    // 5 bottom-left), null before the borders exist.
    TImage* Grip(int32_t kind) const;
    int32_t GripKind() const { return m_gripKind; }
    // Grip handlers (the grip images' mouse events).
    void GripMouseDown(TImage* grip);
    void GripMouseUp();
    void GripMouseMove();

    // The pin state (true: the form stays open when it loses activation).
    bool Pinned() const { return m_pinned; }

    // The form's background painter (its OnPaint).
    void PaintBackground(QPainter& canvas);
    // One run of the activation check of a timer (its OnTimer).
    void CheckActivation(TTimer* timer);
    // The form was brought up with the input by a click elsewhere (a right
    // click on a viewer), open already or not: the activations that click
    // set going settle in any order, under a window manager too, so until
    // the next show the form closes for a lost activation only once the
    // user has clicked elsewhere in the program since.
    void ShownAgain();
    // The program gave the activation to another of its windows (the frame
    // the menu band comes down in): the form has lost it as if it had had
    // it, also where the window system never gave it the activation, and
    // closes at the next check unless pinned or active again.
    void ActivationTakenAway();

    // Caption mouse handlers, on the caption image (or, in caption-on-sheet
    // mode, on the background image of every sheet; `sheet` is then that
    // sheet). Positions are in the image's pixels.
    void CaptionMouseEnter(QWidget* sheet = nullptr);
    void CaptionMouseLeave(QWidget* sheet = nullptr);
    void CaptionMouseMove(int32_t x, int32_t y, QWidget* sheet = nullptr);
    void CaptionMouseDown(Qt::MouseButton button, int32_t x, int32_t y, QWidget* sheet = nullptr);
    void CaptionMouseUp(Qt::MouseButton button, int32_t x, int32_t y, QWidget* sheet = nullptr);

    // State, for the form and its tests.
    TForm* Form() const { return m_form; }
    TImage* CaptionImage() const { return m_captionImage; }
    int32_t GlyphNumber() const { return m_glyphNumber; }
    // (x, y, width, height) in caption-image pixels, as last drawn.
    QRect CloseRect() const { return m_closeRect; }
    QRect PinRect() const { return m_pinRect; }
    bool HoverClose() const { return m_hoverClose; }
    bool HoverPin() const { return m_hoverPin; }
    bool Pressed() const { return m_pressed; }
    bool MouseInCaption() const { return m_mouseInCaption; }
    bool DrawnActive() const { return m_drawnActive; }
    bool Layered() const { return m_layered; }
    bool DropShadow() const { return m_dropShadow; }
    // The activation timers running now (a show of a visible form adds one).
    std::vector<TTimer*> ActivationTimers() const;

    // The caption glyph's size for the title's point size: P x 1.4
    // truncated, one less when that is whole.
    static int32_t GlyphSizeFor(int32_t points) { return (14 * points - 1) / 10; }
    // The title's shadow begins about 1.6 glyph sizes plus two pixels in (the
    // formula keeps the rounding exact); the title sits one pixel left of it.
    static int32_t TitleXFor(int32_t glyphSize) { return glyphSize + 1 + (6 * glyphSize + 9) / 10; }

    // Strict hit test: x > left, x < left + width, y > top, y < top + height.
    static bool Inside(const QRect& rect, int32_t x, int32_t y);
    // The window region of a skinned form of this size: the rectangle with
    // its two top corners curved with a radius of 10.
    static QRegion CornerRegion(int32_t width, int32_t height);
    // The font the skin gives its form (the program's font at the default
    // size). A form that takes it before making its controls spares the skin
    // a font change that would run through every control made by then.
    static QFont FormFont();

    // Runs the modal move loop of a caption drag (the form, the pointer's
    // global position); the system's by default.
    std::function<void(QWidget* form, QPoint start)> MoveLoop;

private:
    void attach();
    // The caption follows every change of the form's caption text.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void createCaption();
    void hookPaint();
    void applyCornerRegion();
    void showHandler();
    void resizeHandler();
    void canResizeHandler(int32_t& width, int32_t& height, bool& resize);
    void startActivationTimer();
    void redraw(QWidget* sheet);
    void drawButtonCell(QImage& bitmap, const QRect& cell, bool hover, bool pressedHere);
    // A button cell: its colour, then its background picture keyed out.
    static void DrawButtonCell(QImage& bitmap, const QRect& cell, const QImage& back);
    bool noCaptionImage() const { return m_captionOnSheet || m_noCaption; }
    int32_t captionHeight() const;
    TImage* backgroundImage(QWidget* control);
    void paintSheet(QWidget* control, int32_t dy, int32_t dx);
    void drawTab(TElPageControl* sender, QPainter& canvas, const QRect& rect);
    void drawButtons(TImage* image, bool band);
    void redrawButtons();
    void runButton(TImage* image, int32_t button);
    int32_t buttonMonitor(TImage* image) const;
    bool& hoverFlag(int32_t button);
    // The window button of the image under the point, 0 for none.
    int32_t buttonAt(TImage* image, int32_t x, int32_t y) const;
    void placeBorders();
    void paintBottomGrip(TImage* grip);

    TPanel* m_leftBorder = nullptr;
    TPanel* m_rightBorder = nullptr;
    TPanel* m_bottomBorder = nullptr;
    TForm* m_form;
    TImage* m_captionImage = nullptr;
    // Window buttons of the menu band and of the corner strip; drawn by the
    // window-button services, none until those draw them.
    TImage* m_bandImage = nullptr;
    TImage* m_cornerImage = nullptr;
    bool m_dropShadow;
    bool m_layered;
    int32_t m_glyphNumber;
    QRect m_pinRect;
    QRect m_closeRect;
    int32_t m_backgroundX;
    int32_t m_backgroundY;
    bool m_hoverPin = false;
    bool m_pressed = false;
    bool m_hoverClose = false;
    bool m_hoverBand2 = false;
    bool m_hoverBand3 = false;
    bool m_mouseInCaption = false;
    bool m_mouseInBand = false;
    bool m_bordersCreated = false;
    bool m_blackButtonBack = false;
    // The menu pieces of this form once scaled (ScaleMenuPieces).
    MenuPieceSet m_menuPieces;
    bool m_menuPiecesScaled = false;
    // The bottom grip of "borderBottom" holds the mouse.
    bool m_bottomGripCaptured = false;
    int32_t m_gripKind = 0;
    std::array<TImage*, 5> m_grips{};
    bool m_captionOnSheet;
    bool m_noCaption;
    bool m_pinned;
    bool m_drawnActive = false;
    // The form was the active form at an activation check since its last show.
    bool m_activeSinceShow = false;
    // Set by ShownAgain until the next show; with it, clicks elsewhere since.
    bool m_closeOnClickOnly = false;
    bool m_clickedElsewhere = false;
    bool m_watchingClicks = false;
    std::function<void()> m_savedOnShow;
    std::function<void()> m_savedOnResize;
    // The size this form's OnCanResize accepted last (0 x 0 at first).
    int32_t m_lastWidth = 0;
    int32_t m_lastHeight = 0;
    std::vector<QPointer<TTimer>> m_activationTimers;
};

// The skin engine of a form (the one it owns), null when it has none.
TVistaOptik* SkinOf(const QWidget* form);
