/*
 * Takes the study UID from a server message and clears the archive status of the matching offline
 * items in the navigator's tree.
 */
#include "StudyAvailableCalls.h"

#include "StudyQueryCalls.h"

#include "IQVDataset.h"
#include "RowValues.h"
#include "TElTree.h"
#include "TItemData.h"

void MarkStudyAvailable(IQVDataset* message)
{
    // A message naming no study makes none available.
    const std::optional<TQVString> uid = rowvalues::Find(message, 0x0020, 0x000D);
    if (!uid || uid->empty())
        return;
    TElTree* tree = studyquery::NavigatorTree();
    if (tree == nullptr)
        return;
    // The walk goes on after a match, because more than one item can carry the same study UID.
    for (int32_t i = 0; i < tree->Items().Count(); ++i) {
        auto* data = static_cast<TItemData*>(tree->Items().Item(i)->Data);
        if (data == nullptr || !data->IsOffline() || data->GetDataset() == nullptr)
            continue;
        const std::optional<TQVString> itemUid = rowvalues::Find(data->GetDataset(), 0x0020, 0x000D);
        if (itemUid && *itemUid == *uid)
            data->SetArchiveStatus(0);
    }
}
