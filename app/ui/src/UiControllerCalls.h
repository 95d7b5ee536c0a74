#pragma once
// What the menu band, the side panels and the layout choosers ask of the
// controller form, which stands above them. The shell sets each member when
// the controller form is made; unset, a call does nothing and a question gets
// an empty answer.

#include <cstdint>
#include <functional>

class QObject;
class QWidget;
class TElTree;
class TElTreeItem;
class TFORM_MAIN;
class TNEWTOPFORM_R;

struct UiControllerCalls
{
    std::function<void()> UpdateWindowPresetForms;
    std::function<void()> SyncStart;
    std::function<void()> OnLutButton;
    std::function<void(TFORM_MAIN* viewer)> ShowNextSeriesPage;
    std::function<void(TFORM_MAIN* viewer)> ShowPreviousSeriesPage;
    std::function<void()> LoadTestImages;
    // TNEWDATAFORM::SetReachableFromOtherInstances; false unset.
    std::function<bool(bool reachable)> SetReachableFromOtherInstances;
    // Closes the controller form, and with it the program.
    std::function<void()> CloseController;
    // The navigator's order of two tree items (TNEWDATAFORM::CompareTreeItems).
    std::function<void(TElTree* sender, TElTreeItem* item1, int32_t& result, TElTreeItem* item2)> CompareTreeItems;
    // A monitor's layout, the selected viewport's tile layout, and the layout
    // buttons of a monitor's chooser page.
    std::function<void(int32_t monitor, int32_t code)> SetMonitorLayout;
    std::function<void(int32_t code)> SetActiveViewportTileLayout;
    std::function<void(int32_t monitor, int32_t code)> ShowMonitorLayoutButtons;
    // A mammography mode button of a band (mode 0 to 11, the prior
    // comparison's mode too) and the band's next or previous button.
    std::function<void(TNEWTOPFORM_R& band, int32_t mode, bool automatic)> LayOutMammography;
    std::function<void(TNEWTOPFORM_R& band, QObject* sender, bool forward)> StepMammography;
    // The start screen with its exit and status buttons, its status text
    // cleared, centred on a monitor (from 0).
    std::function<void(int32_t monitor)> ShowStartScreenWithButtons;
    // The versions window of the image server's releases; null for none.
    std::function<QWidget*()> VersionsWindow;
    // MonitorBands::HideSidePanels: every monitor's auto-hiding side panel
    // goes back in and its menu band takes the frame's width again.
    std::function<void()> HideSidePanels;
};
extern UiControllerCalls UiController;
