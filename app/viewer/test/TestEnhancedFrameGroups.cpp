// Enhanced multi-frame files written by python3-pydicom in the test, read by
// the loader and shown by a viewer: the picture, the point density, a
// distance and the corner texts of each frame come from the frame's
// functional groups (its own item, else the shared one). The truths are the
// values the test wrote: a density is stored value * slope + intercept, a
// grey value the linear window of it, a distance the pixels times the
// frame's spacing, a position the frame's plane along its normal.

#include "DragTestSupport.h"

#include "FormatFloat.h"
#include "LinearWindowReference.h"
#include "OverlayLayout.h"
#include "QVAnnotationPointList.h"
#include "ScoutLineGeometry.h"
#include "TextOverlay.h"
#include "WindowValues.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr int32_t Frames = 3;

// What one frame of a written file holds.
struct FrameTruth
{
    int32_t bodyValue;     // stored value of the body square
    double slope;
    double intercept;
    double spacing;        // square pixels (mm)
    double thickness;      // mm
    double x;              // the first pixel's x (mm); the planes are sagittal for the MR, axial for the CT
    double echoTime;       // ms, MR only
    double centre;         // the frame's window, MR only
    double width;
};

// The Enhanced CT: rescale, window, spacing, thickness and orientation only
// in the shared groups, the positions per frame; the MR: every value per
// frame, different in each.
constexpr std::array<FrameTruth, Frames> CtFrames{{
    {1045, 1.0, -1024.0, 0.5, 1.25, 10.0, 0.0, 0.0, 0.0},
    {1055, 1.0, -1024.0, 0.5, 1.25, 12.5, 0.0, 0.0, 0.0},
    {1065, 1.0, -1024.0, 0.5, 1.25, 15.0, 0.0, 0.0, 0.0},
}};
constexpr std::array<FrameTruth, Frames> MrFrames{{
    {500, 1.0, 0.0, 0.5, 2.0, -100.4, 10.0, 500.0, 400.0},
    {500, 2.0, 100.0, 0.75, 3.0, -98.4, 20.0, 1000.0, 800.0},
    {500, 4.0, -50.0, 1.0, 4.0, -96.4, 30.0, 2000.0, 1000.0},
}};
// The axial localiser: LocaliserSide pixels of LocaliserSpacing from x and
// y = LocaliserOrigin.
constexpr int32_t LocaliserSide = 256;
constexpr double LocaliserSpacing = 0.5;
constexpr double LocaliserOrigin = -128.0;
constexpr double CtCentre = 40.0;
constexpr double CtWidth = 400.0;

std::string pythonList(const std::array<FrameTruth, Frames>& frames)
{
    std::ostringstream out;
    out.precision(17);
    out << "[";
    for (const FrameTruth& f : frames)
        out << "(" << f.bodyValue << "," << f.slope << "," << f.intercept << "," << f.spacing << "," << f.thickness
            << "," << f.x << "," << f.echoTime << "," << f.centre << "," << f.width << "),";
    out << "]";
    return out.str();
}

// Writes ct.dcm and mr.dcm into the folder named by argv[1].
std::string writerScript()
{
    return R"(
import struct, sys, os
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SIDE = 64
CT = )" + pythonList(CtFrames) + R"(
MR = )" + pythonList(MrFrames) + R"(

def item(**values):
    d = Dataset()
    for k, v in values.items():
        setattr(d, k, v)
    return d

def frame_pixels(body):
    rows = []
    for y in range(SIDE):
        for x in range(SIDE):
            rows.append(body if 16 <= x < 48 and 16 <= y < 48 else 24)
    return rows

STUDY = generate_uid()
FRAME_OF_REFERENCE = generate_uid()

def write(path, sop_class, modality, frames, per_frame, shared, side=SIDE, plain=None):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = STUDY
    ds.SeriesInstanceUID = generate_uid()
    ds.FrameOfReferenceUID = FRAME_OF_REFERENCE
    ds.PatientName = 'Mehrbild^Gruppen'
    ds.PatientID = 'ENH-1'
    ds.Modality = modality
    ds.InstanceNumber = 1
    ds.Rows = side
    ds.Columns = side
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.BitsAllocated = 16
    ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 0
    if plain is None:
        ds.NumberOfFrames = len(frames)
        ds.SharedFunctionalGroupsSequence = Sequence([shared])
        ds.PerFrameFunctionalGroupsSequence = Sequence(per_frame)
        values = []
        for f in frames:
            values += frame_pixels(f[0])
    else:
        for k, v in plain.items():
            setattr(ds, k, v)
        values = [1000] * (side * side)
    ds.PixelData = struct.pack('<%dH' % len(values), *values)
    ds.save_as(path, write_like_original=False)

folder = sys.argv[1]

shared = item(
    PixelMeasuresSequence=Sequence([item(PixelSpacing=[CT[0][3], CT[0][3]], SliceThickness=CT[0][4])]),
    PlaneOrientationSequence=Sequence([item(ImageOrientationPatient=[1, 0, 0, 0, 1, 0])]),
    PixelValueTransformationSequence=Sequence([item(RescaleSlope=CT[0][1], RescaleIntercept=CT[0][2],
                                                    RescaleType='HU')]),
    FrameVOILUTSequence=Sequence([item(WindowCenter=)" + std::to_string(int(CtCentre)) + R"(,
                                       WindowWidth=)" + std::to_string(int(CtWidth)) + R"()]))
per_frame = [item(PlanePositionSequence=Sequence([item(ImagePositionPatient=[-16, -16, f[5]])]),
                  FrameContentSequence=Sequence([item(InStackPositionNumber=k + 1)]))
             for k, f in enumerate(CT)]
write(os.path.join(folder, 'ct.dcm'), '1.2.840.10008.5.1.4.1.1.2.1', 'CT', CT, per_frame, shared)

shared = item(PlaneOrientationSequence=Sequence([item(ImageOrientationPatient=[0, 1, 0, 0, 0, -1])]))
per_frame = [item(PixelMeasuresSequence=Sequence([item(PixelSpacing=[f[3], f[3]], SliceThickness=f[4])]),
                  PlanePositionSequence=Sequence([item(ImagePositionPatient=[f[5], -91.2, 6.6])]),
                  PixelValueTransformationSequence=Sequence([item(RescaleSlope=f[1], RescaleIntercept=f[2],
                                                                  RescaleType='US')]),
                  MREchoSequence=Sequence([item(EffectiveEchoTime=f[6])]),
                  FrameVOILUTSequence=Sequence([item(WindowCenter=f[7], WindowWidth=f[8])]),
                  FrameContentSequence=Sequence([item(InStackPositionNumber=k + 1)]))
             for k, f in enumerate(MR)]
write(os.path.join(folder, 'mr.dcm'), '1.2.840.10008.5.1.4.1.1.4.1', 'MR', MR, per_frame, shared)

# An axial localiser of the same study at z = 0 crossing the MR's planes.
write(os.path.join(folder, 'localiser.dcm'), '1.2.840.10008.5.1.4.1.1.2', 'CT', None, None, None,
      side=)" + std::to_string(LocaliserSide) + R"(,
      plain=dict(ImagePositionPatient=[)" + std::to_string(LocaliserOrigin) + ", " + std::to_string(LocaliserOrigin) +
           R"(, 0], ImageOrientationPatient=[1, 0, 0, 0, 1, 0],
                 PixelSpacing=[)" + std::to_string(LocaliserSpacing) + ", " + std::to_string(LocaliserSpacing) + R"(]))
)";
}

class EnhancedFrameGroups : public dragtest::RealImageDrag
{
protected:
    EnhancedFrameGroups() : RealImageDrag(viewertest::FixtureContext::Own) {}

    // Writes both files, reads one as the only image of the slot, with the
    // shipped layouts, and shows it in a viewer.
    TFORM_MAIN* open(const std::string& name)
    {
        devodirtest::writeFile(folder.file("write.py"), writerScript());
        const std::string command = "/usr/bin/python3 " + folder.file("write.py") + " " + folder.path() + " > " +
                                    folder.file("write.log") + " 2>&1";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << devodirtest::readFile(folder.file("write.log"));
            return nullptr;
        }
        if (form->ReadOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()) != 0) {
            ADD_FAILURE() << "the shipped overlay layouts cannot be read";
            return nullptr;
        }
        // As a series' image is read: the object, its plane, its texts.
        readFile(folder.file(name));
        form->Loader->AddScanlineInfoToStruct(Slot, 1);
        form->AddOverlayInfoToStruct(Slot, 1, false);
        form->AddOverlayInfoToStruct(Slot, 1, true);
        TFORM_MAIN* viewer = makeViewer();
        viewer->CurrentImage = 1;
        return viewer;
    }

    // Shows frame `frame` as scrolling to it does: the frame is set and the
    // tile painted.
    void show(TFORM_MAIN* viewer, int32_t frame)
    {
        change(1).CurrentFrame = frame;
        viewer->RepaintTiles(0, true);
    }

    // The density the point density window reads at image pixel (x, y).
    int32_t densityAt(TFORM_MAIN* viewer, int32_t x, int32_t y)
    {
        // The tile shows the 64 pixels fitted into TileSide: 8 tile pixels each.
        const int32_t perPixel = TileSide / Side;
        int32_t density = 0, bitmapX = 0, bitmapY = 0;
        EXPECT_TRUE(viewer->ReadDensityAt(viewer->PAN_TEMP_1, x * perPixel + perPixel / 2, y * perPixel + perPixel / 2,
                                          density, bitmapX, bitmapY));
        EXPECT_EQ(bitmapX, x);
        EXPECT_EQ(bitmapY, y);
        return density;
    }

    // A distance from image pixel (x0, y) to (x1, y) on the shown frame.
    double distance(TFORM_MAIN* viewer, int32_t x0, int32_t x1, int32_t y)
    {
        const int32_t perPixel = TileSide / Side;
        auto annotation = std::make_unique<QVAnnotationFloat>(AnnotationDistance);
        annotation->AddPoint(std::make_unique<QVAnnotationPoint>(x0 * perPixel, y * perPixel));
        annotation->AddPoint(std::make_unique<QVAnnotationPoint>(x1 * perPixel, y * perPixel));
        QVAnnotationFloat* raw = annotation.get();
        store.GetFrameData(Slot, 1, change(1).CurrentFrame.load())->Annotations.push_back(std::move(annotation));
        raw->StoreImagePositions(viewer, Slot, 1);
        QImage picture(TileSide, TileSide, QImage::Format_RGB32);
        DeviceContext dc(&picture);
        raw->Draw(viewer, &dc, true, false);
        return raw->GetValue0();
    }

    // The screen text of the layout's entry for the element, as composed.
    std::string overlayText(int32_t group, int32_t element)
    {
        const OverlayLayout* layout = change(1).ScreenOverlay.get();
        if (layout == nullptr)
            return "(no overlay)";
        for (const OverlayLayoutEntry& entry : layout->Entries)
            if (entry.Group == group && entry.Element == element)
                return std::string(LayoutText(entry.ValueText));
        return "(no entry)";
    }

    static std::string number(double value)
    {
        std::ostringstream out;
        out << value;
        return std::string(FormatOverlayNumber(out.str()));
    }

    // The grey value of the shown frame's bitmap at image pixel (x, y).
    int greyAt(int32_t x, int32_t y)
    {
        const BITMAPHANDLE& bitmap = *store.GetLeadBitmap(Slot, 1, change(1).CurrentFrame.load());
        return bitmap.Data[size_t(y) * size_t(bitmap.BytesPerLine) + size_t(x)];
    }

    viewertest::ScopedGlobal<bool> legend{AnnoLegend, false};
};

TEST_F(EnhancedFrameGroups, SharedRescaleAndWindowGiveThePictureAndTheDensity)
{
    TFORM_MAIN* viewer = open("ct.dcm");
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(change(1).FrameCount, Frames);
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = false;
    for (int32_t k = 0; k < Frames; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        show(viewer, k);
        const FrameTruth& f = CtFrames[size_t(k)];
        const double body = f.bodyValue * f.slope + f.intercept;
        const double air = 24 * f.slope + f.intercept;
        ASSERT_TRUE(store.GetLeadBitmap(Slot, 1, k)->IsAllocated()) << change(1).StateText;
        EXPECT_NEAR(greyAt(32, 32), devodirtest::LinearWindowGrey(body, CtCentre, CtWidth), 2);
        EXPECT_NEAR(greyAt(4, 4), devodirtest::LinearWindowGrey(air, CtCentre, CtWidth), 2);
        EXPECT_EQ(densityAt(viewer, 32, 32), static_cast<int32_t>(body));
        EXPECT_NEAR(distance(viewer, 8, 56, 10), 48 * f.spacing, 0.01);
        EXPECT_EQ(overlayText(0x0018, 0x0050), "Schicht [mm]: " + number(f.thickness));
        // Axial planes: the place along the normal is z.
        EXPECT_EQ(overlayText(0x0020, 0x1041), "Pos. [mm]: " + number(f.x));
    }
    EXPECT_EQ(std::string(WindowValueText(store.GetCWStruct(Slot, 1)->Centre)), "40");
    EXPECT_EQ(std::string(WindowValueText(store.GetCWStruct(Slot, 1)->Width)), "400");
}

class EnhancedPerFrame : public EnhancedFrameGroups, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(EnhancedPerFrame, EachFrameShowsItsOwnGroups)
{
    const int32_t k = GetParam();
    const FrameTruth& f = MrFrames[size_t(k)];
    TFORM_MAIN* viewer = open("mr.dcm");
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(change(1).FrameCount, Frames);
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = false;
    // Another frame first, so that the records have to follow the one shown.
    show(viewer, (k + 1) % Frames);
    show(viewer, k);

    const double body = f.bodyValue * f.slope + f.intercept;
    EXPECT_EQ(densityAt(viewer, 32, 32), static_cast<int32_t>(body));
    // The frame's own window.
    EXPECT_NEAR(greyAt(32, 32), devodirtest::LinearWindowGrey(body, f.centre, f.width), 2);
    EXPECT_EQ(std::string(WindowValueText(store.GetCWStruct(Slot, 1)->Centre)), number(f.centre));
    EXPECT_EQ(std::string(WindowValueText(store.GetCWStruct(Slot, 1)->Width)), number(f.width));
    EXPECT_NEAR(distance(viewer, 8, 56, 10), 48 * f.spacing, 0.01);
    EXPECT_FLOAT_EQ(change(1).RowSpacing, static_cast<float>(f.spacing));
    // The ruler at the fit zoom (8 tile pixels per image pixel).
    EXPECT_NEAR(viewer->RulerMillimetresPerPixel(Slot, 1, 8.0f), f.spacing / 8.0, 1e-6);
    EXPECT_EQ(overlayText(0x0018, 0x0050), "Schicht [mm]: " + number(f.thickness));
    // Sagittal planes, rows along y and columns along -z: the normal is -x.
    EXPECT_EQ(overlayText(0x0020, 0x1041), "Pos. [mm]: " + number(-f.x));
    EXPECT_EQ(overlayText(0x0018, 0x0081), "TE [ms]: " + number(f.echoTime));
}

// A window the user set holds on every frame; the frames' own windows do not
// replace it.
TEST_F(EnhancedFrameGroups, AWindowTheUserSetStaysOnEveryFrame)
{
    TFORM_MAIN* viewer = open("mr.dcm");
    ASSERT_NE(viewer, nullptr);
    show(viewer, 0);
    viewer->WriteWindowToImage(Slot, 1, 3000.0, 1500.0);
    for (int32_t k : {1, 2, 0}) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        show(viewer, k);
        const FrameTruth& f = MrFrames[size_t(k)];
        const double body = f.bodyValue * f.slope + f.intercept;
        EXPECT_NEAR(greyAt(32, 32), devodirtest::LinearWindowGrey(body, 1500.0, 3000.0), 2);
        EXPECT_EQ(store.GetCWStruct(Slot, 1)->Centre, 1500.0);
        EXPECT_EQ(store.GetCWStruct(Slot, 1)->Width, 3000.0);
    }
}

// The scout line a frame gives on an axial localiser lies where the frame's
// own plane cuts it: the column of the frame's x.
TEST_P(EnhancedPerFrame, TheScoutLineOfTheShownFrameLiesAtItsPlane)
{
    constexpr int32_t LocaliserSlot = 2;
    const int32_t k = GetParam();
    TFORM_MAIN* viewer = open("mr.dcm");
    ASSERT_NE(viewer, nullptr);
    readFile(folder.file("localiser.dcm"), LocaliserSlot);
    form->Loader->AddScanlineInfoToStruct(LocaliserSlot, 1);
    show(viewer, (k + 1) % Frames);
    show(viewer, k);

    ScanlineParams params;
    FillScanlineParams(store, params, false, 1, Slot, 1, LocaliserSlot);
    const RotationState plain;
    ASSERT_NE(form->ImagingEntries.P_AddScanLines, nullptr);
    ASSERT_EQ(form->ImagingEntries.P_AddScanLines(nullptr, &params, 0, 0, params.Target.HeaderValue, 0,
                                                   params.Source.SeriesNumber, params.Source.HeaderValue,
                                                   params.Source.InstanceNumber, 0, 8, 1, 0, 1.0f, 1.0f, &plain),
              1);
    // Within 1 mm of the true intersection, x = the frame's x.
    const double column = (MrFrames[size_t(k)].x - LocaliserOrigin) / LocaliserSpacing;
    EXPECT_NEAR(params.Source.X1, column, 1.0 / LocaliserSpacing);
    EXPECT_NEAR(params.Source.X2, column, 1.0 / LocaliserSpacing);
    EXPECT_NE(params.Source.Y1, params.Source.Y2);
}

INSTANTIATE_TEST_SUITE_P(Frames, EnhancedPerFrame, ::testing::Range(0, Frames),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Frame" + std::to_string(info.param + 1);
                         });

} // namespace
