// Presentation states of an image: the states of its study that reference it,
// their graphic and text objects as the frame's presentation-state graphics,
// and the copy of every annotation of one image to another. The states are
// read by the presentation-state module, loaded at the first state applied.

#include "TNEWDATAFORM.h"

#include "LazyModule.h"
#include "PresentationStateModule.h"
#include "QVAnnotationPr.h"
#include "QVDicomDataset.h"
#include "QVDicomTextCodec.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TItemData.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <algorithm>
#include <memory>

const char* const PresentationStateModuleName = "libdevodir_prstate.so";

namespace {

TItemData* dataOf(TElTreeItem* item)
{
    return item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
}

DcmDataset* dicomOf(IQVDataset* dataset)
{
    auto* dicom = dynamic_cast<QVDicomDataset*>(dataset);
    return dicom != nullptr ? dicom->getDcmDataset() : nullptr;
}

TQVString textOf(DcmItem& item, const DcmTagKey& key)
{
    OFString value;
    if (item.findAndGetOFStringArray(key, value).bad())
        return {};
    return TQVString(std::string(value.c_str(), value.size()));
}

// Whether a Referenced Image Sequence item of any Referenced Series Sequence
// item names the instance.
bool referencesImage(DcmDataset& state, const TQVString& sopInstanceUid)
{
    DcmSequenceOfItems* series = nullptr;
    if (state.findAndGetSequence(DCM_ReferencedSeriesSequence, series).bad() || series == nullptr)
        return false;
    for (unsigned long s = 0; s < series->card(); ++s) {
        DcmItem* seriesItem = series->getItem(s);
        DcmSequenceOfItems* images = nullptr;
        if (seriesItem == nullptr || seriesItem->findAndGetSequence(DCM_ReferencedImageSequence, images).bad() ||
            images == nullptr)
            continue;
        for (unsigned long i = 0; i < images->card(); ++i) {
            DcmItem* imageItem = images->getItem(i);
            if (imageItem != nullptr && textOf(*imageItem, DCM_ReferencedSOPInstanceUID) == sopInstanceUid)
                return true;
        }
    }
    return false;
}

using ReadGraphicAnnotationEntry = bool (*)(DcmItem*, const char*, unsigned long, PrGraphicAnnotation*);

// The reader stays until the process ends; until a path is installed, the
// module in the program's folder is the one loaded.
LazyModule& readerModule()
{
    static LazyModule module("presentation-state reader", PresentationStateModuleName,
                             "DevodirReadGraphicAnnotation");
    return module;
}

// The module's reader, loaded on the first call; null when it cannot be.
ReadGraphicAnnotationEntry graphicAnnotationReader()
{
    return readerModule().entryAs<ReadGraphicAnnotationEntry>();
}

void importGraphic(TDataMan* store, const PrGraphicObject& object, const TQVString& characterSet,
                   int32_t series, int32_t image, int32_t frame, const TQVString& layer, bool hidden)
{
    switch (object.Type) {
    case DVPST_point:
        ImportPrPoints(store, object, characterSet, series, image, frame, layer, hidden);
        break;
    case DVPST_polyline:
        ImportPrPolyline(store, object, characterSet, series, image, frame, layer, hidden);
        break;
    case DVPST_interpolated:
        ImportPrInterpolated(store, object, characterSet, series, image, frame, layer, hidden);
        break;
    case DVPST_circle:
        ImportPrCircle(store, object, characterSet, series, image, frame, layer, hidden);
        break;
    case DVPST_ellipse:
        ImportPrEllipse(store, object, characterSet, series, image, frame, layer, hidden);
        break;
    default: break;
    }
}

// Clones of every annotation of `from` appended to `to`; the clones are made
// first, so a list copied onto itself stays whole.
void appendClones(const TAnnotationList& from, TAnnotationList& to)
{
    TAnnotationList clones;
    clones.reserve(from.size());
    for (const std::unique_ptr<BQVAnnotation>& annotation : from)
        if (annotation != nullptr)
            if (std::unique_ptr<BQVAnnotation> clone = annotation->Clone())
                clones.push_back(std::move(clone));
    for (std::unique_ptr<BQVAnnotation>& clone : clones)
        to.push_back(std::move(clone));
}

} // namespace

void InstallPresentationStateModule(const TQVString& path)
{
    // A module loaded already stays the reader; else the new path is tried.
    readerModule().setPath(path);
}

bool PresentationStateModuleLoaded()
{
    return readerModule().loaded();
}

std::vector<IQVDataset*> TNEWDATAFORM::FindPresentationStates(TElTreeItem* item, const TQVString& studyInstanceUid,
                                                              const TQVString& sopInstanceUid)
{
    std::vector<IQVDataset*> found;
    if (item == nullptr)
        return found;
    TElTreeItem* studyItem = item->Parent();
    TElTreeItem* patientItem = studyItem != nullptr ? studyItem->Parent() : nullptr;
    if (patientItem == nullptr)
        return found;
    for (int32_t s = 0; s < patientItem->Count(); ++s) {
        TElTreeItem* study = patientItem->Child(s);
        TItemData* studyData = dataOf(study);
        if (!IsStudyItem(studyData) || studyData->GetDataset() == nullptr)
            continue;
        if (studyData->GetDataset()->getElementValue(QVTagAddress(0x0020, 0x000D, 0)) != studyInstanceUid)
            continue;
        for (int32_t c = 0; c < study->Count(); ++c) {
            TItemData* seriesData = dataOf(study->Child(c));
            if (seriesData == nullptr || AnsiLowerCase(GetModality(seriesData)) != "pr")
                continue;
            for (IQVDataset* state : seriesData->PresentationStates) {
                DcmDataset* dicom = dicomOf(state);
                // A state that names the image in several places is applied
                // once: applied twice, its graphics were drawn twice and
                // its measurements listed twice.
                if (dicom != nullptr && referencesImage(*dicom, sopInstanceUid) &&
                    std::find(found.begin(), found.end(), state) == found.end())
                    found.push_back(state);
            }
        }
    }
    return found;
}

void TNEWDATAFORM::ApplyPresentationState(IQVDataset* dataset, int32_t series, int32_t image, int32_t frame)
{
    DcmDataset* state = dicomOf(dataset);
    const DataChange* change = Context.Store != nullptr ? Context.Store->HasDataChange(series, image) : nullptr;
    if (state == nullptr || change == nullptr)
        return;
    const TQVString sopInstanceUid = change->SOPInstanceUID;
    const unsigned long applicableFrame = frame < 1 ? 1ul : static_cast<unsigned long>(frame);
    tagFrameDataEx* frameData = Context.Store->GetFrameData(series, image, frame);
    if (frameData == nullptr)
        return;
    // Graphics of a further state arrive hidden; the viewer shows one state.
    const bool alreadyAnnotated = !frameData->PRGraphics.empty();

    const TQVString characterSet = textOf(*state, DCM_SpecificCharacterSet);
    // Layer names are text like the text objects' and follow the same
    // conversion into the program's UTF-8.
    const QVDicomTextCodec codec = QVDicomTextCodec::forCharacterSet(characterSet);

    DcmSequenceOfItems* annotations = nullptr;
    if (state->findAndGetSequence(DCM_GraphicAnnotationSequence, annotations).bad() || annotations == nullptr)
        return;
    const ReadGraphicAnnotationEntry read = graphicAnnotationReader();
    if (read == nullptr)
        return;
    for (unsigned long a = 0; a < annotations->card(); ++a) {
        DcmItem* item = annotations->getItem(a);
        if (item == nullptr)
            continue;
        PrGraphicAnnotation annotation;
        if (!read(item, sopInstanceUid.c_str(), applicableFrame, &annotation))
            continue;
        const TQVString layer = codec.decode(annotation.Layer, DcmVR(EVR_CS));
        for (const PrGraphicObject& object : annotation.Graphics)
            importGraphic(Context.Store, object, characterSet, series, image, frame, layer, alreadyAnnotated);
        for (const PrTextObject& object : annotation.Texts)
            ImportPrText(Context.Store, object, characterSet, series, image, frame, layer, alreadyAnnotated);
    }
}

void TNEWDATAFORM::CopyImageAnnotations(int32_t sourceSeries, int32_t sourceImage, int32_t targetSeries,
                                        int32_t targetImage)
{
    const DataChange* source =
        Context.Store != nullptr ? Context.Store->HasDataChange(sourceSeries, sourceImage) : nullptr;
    if (source == nullptr)
        return;
    for (int32_t f = 0; f < source->FrameCount; ++f) {
        tagFrameDataEx* from = Context.Store->GetFrameData(sourceSeries, sourceImage, f);
        tagFrameDataEx* to = Context.Store->GetFrameData(targetSeries, targetImage, f);
        if (from == nullptr || to == nullptr)
            continue;
        appendClones(from->Annotations, to->Annotations);
        appendClones(from->PRGraphics, to->PRGraphics);
    }
}
