#pragma once
// The side panel of one viewer monitor: a borderless form at the left or
// right edge of the monitor's frame window. From top to bottom: the product
// label, the cloud upload header, the study tree, the six tool pages and the
// tools button that hides and shows them. The start-up places and shows it
// only when the side panels have a width (disc mode). GUI thread only.

#include "TForm.h"
#include "TImageList.h"

#include <cstdint>

class QLabel;
class TElGraphicButton;
class TElPageControl;
class TElTree;
class TElTreeItem;
class TImage;
class TPanel;
class TTimer;

class TNEWPANELFORM : public TForm
{
public:
    // owner: the monitor's frame window; monitorNumber: the MonitorID of the
    // monitor's record, the monitor the pages' layout buttons act on (known
    // before the pages are built).
    explicit TNEWPANELFORM(QWidget* owner, int32_t monitorNumber = 0);
    ~TNEWPANELFORM() override;

    TNEWPANELFORM(const TNEWPANELFORM&) = delete;
    TNEWPANELFORM& operator=(const TNEWPANELFORM&) = delete;

    // The MonitorID of the panel's monitor record: its place in the monitor
    // table. The start-up sets it again after construction.
    int32_t MonitorNumber = 0;

    // Fills the space under the header strips: tree, pages and foot.
    TPanel* treeBack = nullptr;
    // The cloud header strip, 79 px; hidden while the cloud is not ready.
    TPanel* Panel1 = nullptr;
    // The study tree of the loaded studies, filled by the controller.
    TElTree* ElTree1 = nullptr;
    // The product label strip, 49 px, and its label "Devodir".
    TPanel* bg = nullptr;
    QLabel* z3DLabel6 = nullptr;
    // The cloud header: lines, service name and logo, activity image and the
    // upload percentage. A click on any of them is HeaderImageClick.
    TPanel* hdsPan = nullptr;
    TPanel* Panel2 = nullptr;
    TPanel* Panel12 = nullptr;
    QLabel* Label3 = nullptr;
    TImage* HeaderImage = nullptr;
    TImage* Image1 = nullptr;
    QLabel* progress = nullptr;
    // The animation frames and the still images of three upload states.
    TImageList ImageList1;
    TImageList ImageList2;
    TImageList allFinishedList;
    TImageList noUploadList;
    TImageList continueUploadList;
    // 100 ms, disabled: step the checking and the upload animation.
    TTimer* checkTimer = nullptr;
    TTimer* uploadTimer = nullptr;
    // The six tool pages: layouts, presets, cine, three icon grids. The
    // controller finds the layout buttons on page 0 and the presets form on
    // page 1.
    TElPageControl* VPPage = nullptr;
    // The foot with its line and the tools button.
    TPanel* Panel3 = nullptr;
    TElGraphicButton* btnTools = nullptr;
    TPanel* Panel4 = nullptr;

    void FormShow();
    void FormResize();
    // Forwards every comparison unchanged to the controller's study order.
    void ElTree1CompareItems(TElTree* sender, TElTreeItem* item1, int32_t& result, TElTreeItem* item2);
    // Opens the cloud upload window when the cloud is ready.
    void HeaderImageClick();
    // Hides or shows the tool pages and stores the choice.
    void btnToolsClick();
    void checkTimerTimer();
    void uploadTimerTimer();
    // Writes the tool pages flag to zuvor.ini [Misc] ToolsVisible.
    void SaveToolsVisible();

    // The cloud header states, set by the cloud upload on every panel.
    void ShowCloudChecking();
    void ShowCloudIdle();
    void ShowCloudUploading(int32_t percent);
    void ShowCloudFinished();
    void ShowCloudNothingToUpload();
    // keepImageVisibility: the picture changes but stays shown or hidden as
    // it is (the pause of an upload).
    void ShowCloudPaused(bool keepImageVisibility = false);

protected:
    // With side panels that auto-hide, the pointer leaving the panel for
    // another window of the program (no button held, no popup of the panel
    // open) sends the panels back in, as the viewers' tiles do.
    void leaveEvent(QEvent* event) override;

private:
    // Places the strips, the tree, the pages and the foot the way their
    // alignment asks, after a change of size or visibility.
    void alignControls();
    void buildToolPages();
    void showStateImage(const TImageList& list, bool keepImageVisibility = false);

    // The height the pages' contents need below the tabs in the present
    // font; the pages take the designed height where it gives that.
    int32_t m_pageContentHeight = 0;
};

// The frame counters of the checking and the upload animation, shared by
// every side panel (0 to 7).
extern int32_t SidePanelCheckFrame;
extern int32_t SidePanelUploadFrame;
