#pragma once
// Helpers of the series list and loading tests: image rows as the image
// query gives them (ImageRowTestSupport.h of the loader's tests, and the
// columns of a series item's image cache), and series items that own their
// rows.

#include "../../../loading/test/ImageRowTestSupport.h"
#include "ReadingTestSupport.h"

#include "CtSliceWriter.h"

#include "SeriesImageList.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "TListView.h"
#include "ViewerControllerCalls.h"

#include <QWidget>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/oflog/oflog.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace seriestest {

// The marker of slice k: the value the top left 8 x 8 pixels carry.
using ctstudy::SliceMarker;

// Writes an axial CT slice of rows x columns 16-bit pixels (instance k, z =
// -5 k) with its marker block, two windows in the file (centre 40 width 400,
// centre 300 width 1500) and the series' UIDs; returns the SOP instance UID.
inline std::string WriteCtSlice(const std::string& path, int32_t k, int32_t rows, int32_t columns,
                                const std::string& seriesUid = "1.2.826.0.1.3680043.2.1143.77.1",
                                const std::string& studyUid = "1.2.826.0.1.3680043.2.1143.77")
{
    std::string sop;
    std::string error;
    EXPECT_TRUE(ctstudy::WriteCtSlice(path, k, rows, columns, seriesUid, studyUid, sop, error)) << error;
    return sop;
}

// The marker pixel of an object held as the bytes of its file (0 when the
// bytes do not parse).
inline uint16_t MarkerOfObject(HGLOBAL object)
{
    if (!IsRealHdo(object))
        return 0;
    // The check parses the bytes as a stream, where the file's meta elements
    // draw warnings that say nothing here.
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    const size_t size = GlobalSize(object);
    const void* bytes = GlobalLock(object);
    DcmInputBufferStream stream;
    stream.setBuffer(bytes, static_cast<offile_off_t>(size));
    stream.setEos();
    DcmFileFormat file;
    file.transferInit();
    const OFCondition status = file.read(stream);
    file.transferEnd();
    GlobalUnlock(object);
    const Uint16* pixels = nullptr;
    if (status.bad() || file.getDataset()->findAndGetUint16Array(DCM_PixelData, pixels).bad() || pixels == nullptr)
        return 0;
    return pixels[0];
}

// A reading form with a CT series item over the fake archive's server and a
// shown viewer window of one tile (500 x 400) on a frame: the loads of a
// local series into a viewer.
// Copies of python3-pydicom's CT file with UIDs (uidRoot.k) and instance
// numbers of their own, written as <prefix><10000 + k> into the folder and
// listed in the item's rows in file order: instance k at row k, 1 mm apart
// along -z. Their paths; empty (with a failure) when one cannot be made.
inline std::vector<std::string> WriteCtCopies(devodirtest::TempFolder& folder, TItemData& item, int32_t slices,
                                              const std::string& uidRoot, const std::string& prefix)
{
    DcmFileFormat file;
    if (file.loadFile(devodirtest::pydicomFile("CT_small.dcm").c_str()).bad()) {
        ADD_FAILURE() << "python3-pydicom's CT_small.dcm cannot be read";
        return {};
    }
    DcmDataset& ds = *file.getDataset();
    std::vector<std::string> paths;
    for (int32_t k = 1; k <= slices; ++k) {
        Row r;
        r.instance = std::to_string(k);
        r.file = folder.file(prefix + std::to_string(10000 + k));
        r.uid = uidRoot + "." + std::to_string(k);
        ds.putAndInsertString(DCM_SOPInstanceUID, r.uid.c_str());
        file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPInstanceUID, r.uid.c_str());
        ds.putAndInsertString(DCM_InstanceNumber, r.instance.c_str());
        ds.putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(-k)).c_str());
        if (file.saveFile(r.file.c_str(), ds.getOriginalXfer()).bad()) {
            ADD_FAILURE() << "cannot write " << r.file;
            return {};
        }
        paths.push_back(r.file);
        AddCachedRow(item, r);
    }
    return paths;
}

class ViewerSeriesForm : public readingtest::ReadingForm
{
protected:
    ViewerSeriesForm()
    {
        form->Loader->FindDecodedObjectCall = nullptr;
        form->OnSeriesReleasedCall = [](TItemData*) {};
        form->ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>{}; };
        treeItem = tree.Items().AddChild(nullptr, "CT Serie");
        treeItem->Data = &itemData;
        itemData.SetSeries(1);
        frame.resize(1000, 800);
        frame.show();
        viewer = new TFORM_MAIN(&frame, NewViewerContext(), 0, 0, 500, 400, 1, 1);
        viewer->show();
    }

    readingtest::FakeArchive archive;   // the server a local series is loaded through
    TElTree tree;
    TElTreeItem* treeItem = nullptr;
    TItemData itemData{nullptr};
    QWidget frame;
    TFORM_MAIN* viewer = nullptr;   // owned by the frame
};

} // namespace seriestest
