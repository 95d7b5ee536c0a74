#pragma once
// The phantom of the tests of reconstructions from an Enhanced CT, written by
// python3-pydicom: 20 axial frames of 64 x 64 pixels of 1 mm at z = 0, 2 ...
// 38 mm, written out of order; inside the column x, y in [16, 48) the
// density is 5 HU per mm of z, outside -1000 HU; the rescale (intercept
// -1024) and the window (C 40, W 400) only in the shared groups.

namespace enhancedphantom {

// Writes into the folder named by argv[1] enhanced.dcm; unless argv[2] is
// "enhanced", also the refused variants (a frame tilted, one moved off its
// step, one of another pixel spacing) and lut1.dcm .. lut8.dcm, a plain
// series whose values become densities through a Modality LUT alone.
inline const char* const WriterScript = R"(
import struct, sys, os
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SIDE, FRAMES, STEP, ORIGIN, HU_PER_MM, AIR = 64, 20, 2.0, -32.0, 5.0, -1000
folder = sys.argv[1]
STUDY = generate_uid()

def item(**values):
    d = Dataset()
    for k, v in values.items():
        setattr(d, k, v)
    return d

def pixels(z):
    inside = int(round(HU_PER_MM * z)) + 1024
    return [inside if 16 <= x < 48 and 16 <= y < 48 else AIR + 1024 for y in range(SIDE) for x in range(SIDE)]

def base(sop_class):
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
    ds.FrameOfReferenceUID = STUDY + '.1'
    ds.PatientName = 'Phantom^Saeule'
    ds.PatientID = 'MPR-ENH'
    ds.Modality = 'CT'
    ds.SeriesNumber = 1
    ds.InstanceNumber = 1
    ds.Rows = SIDE
    ds.Columns = SIDE
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.BitsAllocated = 16
    ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 0
    return ds

# Written out of order: the frames' positions give the order.
ORDER = [(k * 7) % FRAMES for k in range(FRAMES)]

def enhanced(name, tilt=None, shift=None, spacing=None):
    ds = base('1.2.840.10008.5.1.4.1.1.2.1')
    ds.NumberOfFrames = FRAMES
    ds.SharedFunctionalGroupsSequence = Sequence([item(
        PixelMeasuresSequence=Sequence([item(PixelSpacing=[1.0, 1.0], SliceThickness=STEP)]),
        PlaneOrientationSequence=Sequence([item(ImageOrientationPatient=[1, 0, 0, 0, 1, 0])]),
        PixelValueTransformationSequence=Sequence([item(RescaleSlope=1, RescaleIntercept=-1024,
                                                        RescaleType='HU')]),
        FrameVOILUTSequence=Sequence([item(WindowCenter=40, WindowWidth=400)]))])
    per_frame = []
    values = []
    for n, k in enumerate(ORDER):
        z = STEP * k + (1.0 if shift == k else 0.0)
        frame = item(PlanePositionSequence=Sequence([item(ImagePositionPatient=[ORIGIN, ORIGIN, z])]),
                     FrameContentSequence=Sequence([item(InStackPositionNumber=k + 1)]))
        if tilt == k:
            frame.PlaneOrientationSequence = Sequence([item(ImageOrientationPatient=[1, 0, 0, 0, 0.996195, 0.087156])])
        if spacing == k:
            frame.PixelMeasuresSequence = Sequence([item(PixelSpacing=[1.5, 1.5], SliceThickness=STEP)])
        per_frame.append(frame)
        values += pixels(STEP * k)
    ds.PerFrameFunctionalGroupsSequence = Sequence(per_frame)
    ds.PixelData = struct.pack('<%dH' % len(values), *values)
    ds.save_as(os.path.join(folder, name), write_like_original=False)

enhanced('enhanced.dcm')
if len(sys.argv) > 2 and sys.argv[2] == 'enhanced':
    sys.exit(0)
enhanced('tilted.dcm', tilt=5)
enhanced('uneven.dcm', shift=7)
enhanced('spacing.dcm', spacing=3)

# A plain series of eight slices whose stored values become densities
# through a Modality LUT alone.
series = generate_uid()
for k in range(8):
    ds = base('1.2.840.10008.5.1.4.1.1.2')
    ds.SeriesInstanceUID = series
    ds.InstanceNumber = k + 1
    ds.ImagePositionPatient = [ORIGIN, ORIGIN, STEP * (7 - k)]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.PixelSpacing = [1.0, 1.0]
    ds.ModalityLUTSequence = Sequence([item(LUTDescriptor=[4096, 0, 16], ModalityLUTType='HU',
                                            LUTData=struct.pack('<4096H', *[4095 - v for v in range(4096)]))])
    values = [1000] * (SIDE * SIDE)
    ds.PixelData = struct.pack('<%dH' % len(values), *values)
    ds.save_as(os.path.join(folder, 'lut%d.dcm' % (k + 1)), write_like_original=False)
)";

} // namespace enhancedphantom
