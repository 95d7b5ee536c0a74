#pragma once
// What the branches of opening a navigation item share.

#include "ItemDataOf.h"

#include <cstdint>

class TDataMan;
class TElTreeItem;
class TFORM_MAIN;
class TItemData;
class TNEWDATAFORM;

namespace itemload {

// Builds the item's image list in the loader's SelectedList (a failure
// leaves it as it came) and lets the interface process its messages; the
// number of rows.
int32_t BuildImageList(TNEWDATAFORM& form, TItemData* data);
// An item whose image list came empty: marked empty, check box cleared,
// redrawn.
void MarkItemEmpty(TElTreeItem* item);
// An item that was opened: marked loaded, check box cleared, redrawn.
void MarkItemLoaded(TElTreeItem* item);
// Releases a slot, ignoring a failure.
void ReleaseQuietly(TNEWDATAFORM& form, int32_t slot);
// The mini scout of a series just put into `slot`: the study's scout series
// into the companion slot (slot + 1), the series' scout image chosen from it
// and the viewer repainted when every image is loaded at once, and the
// slot's ShowScoutLines from ScoutScanlinesAllImages. Failures of single
// steps are ignored.
void LoadMiniScout(TNEWDATAFORM& form, TElTreeItem* seriesItem, int32_t slot, TFORM_MAIN* viewer, bool loadAll);
// Whether image 1 of the slot's series has more than one frame.
bool FirstImageHasFrames(const TDataMan* store, int32_t slot);
// The prior study of a mammography study: the first mammography study of the
// same patient marked prior, else the first mammography study after it among
// its siblings; never the study itself; null when there is none.
TElTreeItem* FindMammoPrior(TElTreeItem* study);
// Whether a series item is one of the patient's images that a study opens
// on: no document, presentation state, selection of key images or plan, and
// no object made from the images (a segmentation, a registration).
bool IsImageSeries(TItemData* data);
// The study item an open of `study` shows the images of: the study itself
// when it holds an image series, else the first study of the same patient
// and Study Instance UID that does (the navigator splits one study into rows
// by modality, so a selection of key images or a segmentation can be the
// only series of its own row); `study` when there is none.
TElTreeItem* StudyWithImages(TElTreeItem* study);

} // namespace itemload
