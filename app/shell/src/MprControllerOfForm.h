#pragma once
// The controller form as the reconstructions see it: each call goes to the
// form's member of the same name.

#include "IMprController.h"

class TNEWDATAFORM;

class MprControllerOfForm : public IMprController
{
public:
    explicit MprControllerOfForm(TNEWDATAFORM& form) : m_form(form) {}

    TNEWDATAFORM& Form() const { return m_form; }

    bool IsSeriesLoaded(int32_t series) override;
    bool IsImageLoaded(int32_t series, int32_t image) override;
    int32_t GetFreeSeriesSlot() override;
    bool GetStructMem(int32_t series, int32_t count) override;
    void ReleaseSeries(int32_t series) override;
    int32_t CompanionSlotOffset() override;
    int32_t BildInSpeicher(const TQVString& fileName, bool fromArchive, int32_t series, int32_t image,
                           bool restoreWindow) override;
    void AddScanlineInfoToStruct(int32_t series, int32_t image) override;
    void AddOverlayInfoToStruct(int32_t series, int32_t image, bool print) override;
    void ApplyStoredTransforms(int32_t series, int32_t image, bool keepSize) override;
    void ApplySeriesChangesToImage(int32_t series, int32_t image) override;
    void ReadGeometryTags(IQVDataset* dataset, int32_t series, int32_t image) override;
    void SetImageWindowValues(int32_t series, int32_t image, int32_t width, int32_t centre) override;
    VoiLutParam* ManualWindowEntry(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create) override;
    int32_t SlicePlaneKey(IQVDataset* dataset) override;
    int32_t GetImagePlaneKey(int32_t series, int32_t image) override;
    void GetImageCentre(int32_t series, int32_t image, float& x, float& y, float& z) override;
    int32_t NextFreeSeriesNumber(IQVDataset* row) override;
    void SetupMPRSeries(int32_t series) override;
    int32_t ReconstructImageHeightFromSource(int32_t source, int32_t image) override;
    TFORM_MAIN* FindFreeViewport(int32_t monitor) override;
    void ScrollToDot(QObject* viewer, int32_t x, int32_t y, int32_t series, int32_t image, bool mark) override;
    TImagingEntries& Imaging() override;
    const std::function<void(TFORM_MAIN* viewer, int32_t series, int32_t image)>& SlabBuildBitmapCall() override;

private:
    TNEWDATAFORM& m_form;
};

// The program's controller form (NEWDATAFORM) seen so; null while there is none.
IMprController* ProgramMprController();
