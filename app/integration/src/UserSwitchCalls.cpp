#include "UserSwitchCalls.h"

#include "GuardedImageLoad.h"
#include "NotYetBuilt.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"

void SetCurrentUser(int32_t)
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::OpenFirstTreeItem()
{
    TElTree* tree = NavigatorTreeCall ? NavigatorTreeCall() : nullptr;
    TElTreeItem* first = tree != nullptr ? tree->Items().GetFirstNode() : nullptr;
    if (first != nullptr && !AddToTreeMode) {
        // A worklist entry opens under the navigator's own ItemOpening, which
        // must still hold when this load is done.
        const bool wasOpening = ItemOpening;
        ItemOpening = true;
        RunGuardedImageLoad([&] {
            if (ListLoadCall)
                ListLoadCall(first, nullptr, true);
            else
                ImageLoadHandler(first, nullptr, true);
        });
        ItemOpening = wasOpening;
    }
    AddToTreeMode = false;
}
