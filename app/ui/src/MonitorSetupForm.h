#pragma once
// The monitor set-up. The user decides which screens the viewer may use, so
// the dialog (modal, borderless) shows the real screens as a scale map of
// TNXVMonitor panels: the right button toggles a screen's use, the middle one
// splits a used screen into two halves. Confirming yields at most the asked
// number of monitor records, left to right, each knowing which side its
// panel is on. At start-up with a single screen, and always in disc mode,
// there is nothing to choose and it confirms itself.
//
// The screen walk, the splitting of wide screens and the first choice of used
// screens are ReadScreens (MonitorString.h).

#include "MonitorString.h"
#include "SettingsMonitorRecord.h"
#include "TForm.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class QFrame;
class QHideEvent;
class QLabel;
class QPushButton;
class TNXVMonitor;
class TVistaOptik;

class TNXVMonitorForm : public TForm
{
public:
    // The owner only decides when the dialog is freed; its caller frees it.
    // startUp: opened by the start-up (confirms itself with one screen).
    TNXVMonitorForm(QWidget* owner, bool startUp);
    ~TNXVMonitorForm() override;

    TNXVMonitorForm(const TNXVMonitorForm&) = delete;
    TNXVMonitorForm& operator=(const TNXVMonitorForm&) = delete;

    using RecordTable = std::array<std::unique_ptr<MonitorRecord>, MaxMonitors>;

    // Where Confirm writes: the first records of the table (new records; the
    // places behind them are emptied), at most `capacity` (callers pass 5),
    // and their number. Must be set before the dialog is shown. The count
    // stays untouched when the dialog closes without confirmation.
    void SetResultTarget(RecordTable* records, int32_t capacity, int32_t* count);

    // Shows the dialog and runs the event loop until it is hidden again.
    void ShowModal();

    // The show handler's work, the first time only: moves the dialog to the
    // stored position, reads the screens and draws the map; confirms at once
    // in disc mode, or at start-up when there is exactly one screen entry.
    void FirstShow();
    // The screen table from the system's screens (ReadScreens).
    void ReadScreens();
    // Draws one panel per screen entry on the map, to scale.
    void DrawMonitorMap();
    // The OK button: returns the used screens as monitor records and closes.
    void Confirm();
    // Splits the screen entry of the id into two halves, both used.
    void SplitScreen(int32_t id);
    // The kind (1 or 2) of the id's panel, 0 when there is none.
    int32_t ScreenKind(int32_t id) const;
    // Whether the id's panel is used; false when there is none.
    bool ScreenUsed(int32_t id) const;
    // An id no screen among the first `capacity` entries uses yet (one past
    // their largest, never below 0).
    int32_t NextScreenId() const;
    // Cuts off the two top corners with a radius of 20 pixels.
    void ApplyWindowShape();

    const ScreenTable& Screens() const { return m_screens; }
    // The panels on the map, in the order they were made.
    std::vector<TNXVMonitor*> MonitorPanels() const;

    // Where FirstShow puts the dialog.
    QPoint StoredPosition;
    // The screens of the desktop (WalkScreens unless replaced).
    std::function<std::vector<MonitorRecord>()> ScreenWalk;
    // The start screen's pictures of a screen used by the viewer and of one
    // left to other programs.
    QImage ViewerPicture;
    QImage RisPicture;

    QFrame* MonitorMap = nullptr;
    QPushButton* OkButton = nullptr;
    // The dialog's skin; the dialog owns it.
    TVistaOptik* Skin = nullptr;
    QLabel* ChooseLabel = nullptr;
    QLabel* RestartLabel = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    ScreenTable m_screens;
    ScreenTable m_drawing;
    RecordTable* m_records = nullptr;
    int32_t m_capacity = MaxMonitors;
    int32_t* m_count = nullptr;
    bool m_shownOnce = false;
    bool m_startUp = false;
    QEventLoop* m_modalLoop = nullptr;
};

// Opens the dialog as the start-up does: made with the start-up flag, given
// the monitor table, the limit of five and MonitorCount, shown modally and
// freed. In disc mode and with exactly one screen it confirms by itself.
void OpenMonitorSetupAtStartUp(QWidget* owner);
