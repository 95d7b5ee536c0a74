// The controller form's reconstruction source and slab operations: each one
// hands the form, as the reconstructions see it, and what it holds below them
// to the MPR folder's work.

#include "TNEWDATAFORM.h"

#include "MprControllerOfForm.h"
#include "MprSourcePreparation.h"
#include "SlabProjection.h"

// Prepares a loaded series as a reconstruction source and projects slabs of it into a bitmap. The
// operations on a series wrap the form's context in a short-lived MprLoading and pass it on, so
// nothing is kept here between calls. The four slab members differ only in the SlabKind they give
// to projectSlab, while the height and blend helpers work from their arguments alone.
void TNEWDATAFORM::SetupMPRSeries(int32_t series)
{
    MprLoading below(MprContextOf(*this));
    PrepareMprSource(below, series);
}

// The series is named by its slot number and is changed through the context, so the caller gets no
// result back.
void TNEWDATAFORM::DropMinorityPlanes(int32_t series)
{
    MprLoading below(MprContextOf(*this));
    DropMinorityPlanesOf(below, series);
}

bool TNEWDATAFORM::IsAscendingStack(int32_t series)
{
    MprLoading below(MprContextOf(*this));
    return IsAscendingStackOf(below, series);
}

// Takes a source and an image number and needs no context object, unlike the series operations
// above.
int32_t TNEWDATAFORM::ReconstructImageHeightFromSource(int32_t source, int32_t image)
{
    return MprHeightFromSource(source, image);
}

// Combines two single bytes and does not touch the form.
uint8_t TNEWDATAFORM::SlabBlendByte(uint8_t oldByte, uint8_t newByte)
{
    return SlabBlendOf(oldByte, newByte);
}

// Common path of the four slab members. It needs two views of the form: one as the controller the
// reconstructions talk to, and one for the loading work below it. Both are locals, so they must
// not be kept beyond this call.
void TNEWDATAFORM::projectSlab(SlabKind kind, TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step,
                               int32_t w, int32_t left, int32_t top, int32_t right, int32_t bottom,
                               int32_t current, int32_t series)
{
    MprControllerOfForm form(*this);
    MprLoading below(MprContextOf(*this));
    ProjectSlab(form, below, kind, viewer, destination, step, w, left, top, right, bottom, current, series);
}

void TNEWDATAFORM::SlabMaximum(TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step, int32_t w,
                               int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t current,
                               int32_t series)
{
    // The arguments go on in the same order; only the kind is added in front.
    projectSlab(SlabKind::Maximum, viewer, destination, step, w, left, top, right, bottom, current, series);
}

void TNEWDATAFORM::SlabMinimum(TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step, int32_t w,
                               int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t current,
                               int32_t series)
{
    projectSlab(SlabKind::Minimum, viewer, destination, step, w, left, top, right, bottom, current, series);
}

void TNEWDATAFORM::SlabMean(TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step, int32_t w,
                            int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t current,
                            int32_t series)
{
    projectSlab(SlabKind::Mean, viewer, destination, step, w, left, top, right, bottom, current, series);
}

void TNEWDATAFORM::SlabBlend(TFORM_MAIN* viewer, BITMAPHANDLE& destination, int32_t step, int32_t w,
                             int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t current,
                             int32_t series)
{
    projectSlab(SlabKind::Blend, viewer, destination, step, w, left, top, right, bottom, current, series);
}
