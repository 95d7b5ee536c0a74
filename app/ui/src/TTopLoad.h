#pragma once
// Loading can take seconds, so the user gets a sign of life: this small
// rounded window says "Ladevorgang ..." and draws the first two monitors'
// viewport grids in miniature, a cell per viewport in which the loaders can
// show its state. The process entry makes the single instance (TopLoad),
// hidden; loaders show it over a monitor and Hide it again. Off unless
// EnableLoadScreen is set in the server settings.

#include "TForm.h"
#include "WinWindows.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <functional>

class QLabel;
class TPanel;

class TTopLoad : public TForm
{
public:
    explicit TTopLoad(QWidget* parent = nullptr);
    ~TTopLoad() override;

    TTopLoad(const TTopLoad&) = delete;
    TTopLoad& operator=(const TTopLoad&) = delete;

    // The window of the form in the window table (class "TTopLoad").
    HWND Handle() const { return m_handle; }

    // Shows the overlay centred on the configured area of a monitor (-1: the
    // DefaultLoadScreen one; an index outside the monitors: the first). A
    // visible overlay stays as it is.
    void ShowOnMonitor(int32_t monitor);
    // Keeps the layout code of monitor 0 or 1 and rebuilds its grid; other
    // monitors are not drawn.
    void SetMonitorLayout(int32_t monitor, int32_t code);
    // Puts state picture 0, 1 or 2 into the cell of a viewport (numbered from
    // 1, row by row) of monitor 0 or 1; anything else changes nothing.
    void SetViewportState(int32_t monitor, int32_t viewport, int32_t state);
    // A click on the background (not on the text or the grids) hides it.
    void FormClick(QObject* sender);
    // Sets the rounded window region (nothing while the window is 1 pixel
    // wide or high).
    void FormActivate(QObject* sender);

    // The window region of an overlay of that size: corners rounded with a
    // radius of 20.
    static QRegion RoundedRegion(int32_t width, int32_t height);
    // Rows and columns of a monitor layout code's grid (one cell for codes
    // without a regular grid).
    static void GridOf(int32_t code, int32_t& rows, int32_t& columns);

    // The state pictures: the glyphs of the navigation window's hanging
    // buttons, or the program's own copies without a navigation window.
    std::function<QImage(int32_t state)> StatePicture;

    QLabel* Label1 = nullptr;
    TPanel* Mon1 = nullptr;
    TPanel* Mon2 = nullptr;
    int32_t LayoutCode0 = 1;
    int32_t LayoutCode1 = 1;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildGrid(int32_t monitor);

    HWND m_handle = nullptr;
    bool m_backgroundPressed = false;
};

// The instance the process entry makes; null before.
extern TTopLoad* TopLoad;
