#include "TFORM_MAIN.h"

#include "NotYetBuilt.h"

TFORM_MAIN::TFORM_MAIN(QWidget* owner, int32_t left, int32_t top, int32_t width, int32_t height,
                       int32_t viewerNumber, int32_t)
    : TForm(owner), ViewerNumber(viewerNumber), BoundsLeft(left), BoundsTop(top), BoundsWidth(width),
      BoundsHeight(height)
{
    NOT_YET_BUILT();
    hide();
}

TFORM_MAIN::~TFORM_MAIN() = default;

void TFORM_MAIN::UpdateScrollRange()
{
    NOT_YET_BUILT();
}

void TFORM_MAIN::RepaintTiles(int32_t, bool)
{
    NOT_YET_BUILT();
}
