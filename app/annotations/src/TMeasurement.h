#pragma once
// A diagnostic form for the viewer's developers: it shows the display values
// of each image of the active viewport's series, can simulate a dropped
// "DEFAULT" connection every few seconds to exercise the reconnect, and holds
// the marker picture of the last annotation hit test that missed. The
// start-up sequence makes the one instance, hidden; only its bottom panel is
// shown, the other controls stay hidden. GUI thread only.

#include "TForm.h"
#include "WinWindows.h"

#include <QString>

#include <cstdint>

class QLabel;
class TDataMan;
class TEdit;
class TElMemo;
class TElPageControl;
class TImage;
class TPanel;
class TTimer;
class TzColorBtn;

class TMeasurement : public TForm
{
public:
    explicit TMeasurement(QWidget* owner);
    ~TMeasurement() override;

    TMeasurement(const TMeasurement&) = delete;
    TMeasurement& operator=(const TMeasurement&) = delete;

    // The window of the form in the window table (class "TMeasurement").
    HWND Handle() const { return m_handle; }

    // "Speichern" and "Serien Details": one line per image of the active
    // viewport's series appended to ElMemo1 (nothing without a shown active
    // viewport whose series is loaded).
    void btnSaveMammoClick(QObject* sender);
    // "Timer Start": switches the restart timer on or off.
    void zColorBtn2Click(QObject* sender);
    // One tick: the "DEFAULT" server is marked for reconnection and the
    // controller form is told that the connection was lost.
    void restartTimerTimer(QObject* sender);
    // Edit1 above 0 becomes the timer's interval in seconds.
    void Edit1Change(QObject* sender);
    // Handlers of pictures the form does not have; they do nothing.
    void Image1MouseMove(QObject* sender);
    void Image3MouseDown(QObject* sender);
    void Image3MouseUp(QObject* sender);
    void Image2MouseMove(QObject* sender);

    // The line btnSaveMammoClick writes for image `image` of the series.
    static QString SeriesValueLine(TDataMan& store, int32_t series, int32_t image);

    TPanel* Panel1 = nullptr;
    TImage* ImgPreview = nullptr;
    TzColorBtn* btnSaveMammo = nullptr;
    TzColorBtn* zColorBtn1 = nullptr;
    TEdit* edPath = nullptr;
    TElMemo* ElMemo1 = nullptr;
    TzColorBtn* zColorBtn2 = nullptr;
    TEdit* Edit1 = nullptr;
    TElPageControl* TabControl1 = nullptr;
    TElMemo* ElMemo2 = nullptr;
    TPanel* BottomPanel = nullptr;
    TTimer* restartTimer = nullptr;

private:
    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TMeasurement* Measurement;
