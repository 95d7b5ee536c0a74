#pragma once
// The controller form as the reconstructions see it: each call goes to the
// form's member of the same name. What the form holds below them (its store,
// loader, imaging entries, text-overlay layouts, viewer table and viewer
// windows together) they get as its MprContext and call directly.

#include "IMprController.h"

class TNEWDATAFORM;

class MprControllerOfForm : public IMprController
{
public:
    explicit MprControllerOfForm(TNEWDATAFORM& form) : m_form(form) {}

    TNEWDATAFORM& Form() const { return m_form; }

    int32_t GetFreeSeriesSlot() override;
    void ReleaseSeries(int32_t series) override;
    int32_t CompanionSlotOffset() override;
    VoiLutParam* ManualWindowEntry(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create) override;
    int32_t NextFreeSeriesNumber(IQVDataset* row) override;
    void SetupMPRSeries(int32_t series) override;
    int32_t ReconstructImageHeightFromSource(int32_t source, int32_t image) override;
    const std::function<void(TFORM_MAIN* viewer, int32_t series, int32_t image)>& SlabBuildBitmapCall() override;

private:
    TNEWDATAFORM& m_form;
};

// The program's controller form (NEWDATAFORM) seen so; null while there is none.
IMprController* ProgramMprController();

// The collaborators below the reconstructions that the form holds.
MprContext MprContextOf(TNEWDATAFORM& form);
// NEWDATAFORM's; an empty context while there is none.
MprContext ProgramMprContext();
