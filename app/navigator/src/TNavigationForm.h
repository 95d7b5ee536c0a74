#pragma once
// The navigation window. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"
#include "TQVString.h"

#include <cstdint>

class TNEWPANELFORM;

class TNavigationForm : public TForm
{
public:
    explicit TNavigationForm(QWidget* owner);

    // Fills the tool trees of the side bar (none: the window's own) with the tools of the text
    // table and the menu band's sections; force clears them first.
    void FillToolTrees(QWidget* sideBar, bool force);

    // Adds a media page for a configured scan folder.
    void AddDirectoryTab(const TQVString& folder, const TQVString& caption, int32_t kind);

    // Runs the command of that number.
    void ExecuteTool(int32_t tool);

    // Routes the patient tree of a monitor's side panel to this window: item deletion to
    // ElTree1ItemDeletion, comparison to ElTree1CompareItems, row drawing to ElTree1ItemPostDraw_,
    // double click to ElTree1DblClick, mouse down to ElTree1MouseDown, drag start to
    // ElTree1OleDragStart_, resizing to the handler that re-applies the page styling
    // (ElPageControl1Change).
    void AttachSidePanelTree(TNEWPANELFORM* panel);
};

// The instance; null until the start-up sequence makes it.
extern TNavigationForm* NavigationForm;
