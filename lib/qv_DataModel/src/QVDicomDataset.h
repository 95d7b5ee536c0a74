#pragma once
// The DICOM dataset over DCMTK: requests and results of the image server,
// events in their DICOM form, server messages, cached presets and tools, and
// DICOM files. Resolves tag addresses through nested sequences and items,
// creates missing ones when storing, reads and writes files, and encodes the
// dataset to and from the bare explicit VR little endian byte stream of the
// image server protocol.

#include "BQVDataset.h"
#include "QVDicomTextCodec.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

class QVDicomDataElement;
class QVTagAddressElement;

class QVDicomDataset : public BQVDataset
{
public:
    // A new, empty, owned dataset.
    QVDicomDataset();
    // Wraps a DCMTK dataset; `owns` decides whether it is deleted with this object.
    QVDicomDataset(DcmDataset* dataset, bool owns);
    ~QVDicomDataset() override;

    void insertElement(const IQVDataElement* element) override;
    void addElement(const IQVDataElement* element) override;
    void adoptElement(IQVDataElement* element) override;
    std::unique_ptr<IQVDataElement> createElement(const QVTagAddress& address) override;
    std::unique_ptr<IQVDataElement> getElement(const QVTagAddress& address) override;
    TQVString getElementValue(const QVTagAddress& address) override;
    void removeElement(const QVTagAddress& address) override;
    void loadFile(const TQVFilename& name) override;
    void saveFile(const TQVFilename& name) override;
    void clear() override;
    void print(std::ostream& os) override;
    void writeDatasetToStream(std::ostream& os) override;
    void readDatasetFromStream(std::istream& is) override;
    void updateElement(const IQVDataElement*) override {}
    uint32_t getEncodedLength() override;
    std::unique_ptr<IQVDatasetIterator> createIterator() override;

    // A copy of the wrapped DCMTK dataset (null when there is none).
    std::unique_ptr<DcmDataset> copyDcmDataset() const;
    // Deletes the DCMTK dataset when owned and forgets it either way.
    void releaseDcmDataset();
    // The wrapped DCMTK dataset; null after a failed loadFile.
    DcmDataset* getDcmDataset() const { return m_dataset; }

    // How this dataset's text values are encoded (its Specific Character Set).
    QVDicomTextCodec textCodec() const;

private:
    DcmObject* find(const QVTagAddress& address);
    DcmObject* findOrCreateParent(const QVTagAddress& steps);

    bool m_owns = true;
    DcmDataset* m_dataset = nullptr;
};
