#pragma once
// The point density readout: a small borderless tool window showing where
// the pointer is, in tile and in bitmap coordinates, and the density found
// at that point.
// The viewer's move handler writes the value labels while the window is shown.
// The start-up sequence makes the one instance, hidden.

#include "TForm.h"
#include "WinWindows.h"

#include <cstdint>
#include <optional>

class QLabel;

// What the probe read at a point of an image.
struct DensityReading
{
    int32_t BitmapX = 0;
    int32_t BitmapY = 0;
    int32_t Density = 0;
};

class TDensityForm : public TForm
{
public:
    explicit TDensityForm(QWidget* owner);

    // The window of the form in the window table (class "TDensityForm").
    HWND Handle() const { return m_handle; }

    // The pointer's place in the tile and what the probe read there; off
    // the image the three probe values show a dash ("-1" would read as a
    // density of -1 HU, a value like any other).
    void ShowReading(int32_t x, int32_t y, const std::optional<DensityReading>& reading);

    QLabel* Label1 = nullptr;   // "Viewport X:"
    QLabel* Label2 = nullptr;   // "Viewport Y:"
    QLabel* Label3 = nullptr;   // "Bitmap X:"
    QLabel* Label4 = nullptr;   // "Bitmap Y:"
    QLabel* Label5 = nullptr;   // "Dichte:"
    QLabel* labViewportX = nullptr;
    QLabel* labViewportY = nullptr;
    QLabel* labBitmapX = nullptr;
    QLabel* labBitmapY = nullptr;
    QLabel* labDensity = nullptr;

private:
    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TDensityForm* DensityForm;
