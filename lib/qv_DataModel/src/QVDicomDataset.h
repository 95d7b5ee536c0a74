#pragma once
// The DICOM dataset over DCMTK: requests and results of the image server,
// events in their DICOM form, server messages, cached presets and tools, and
// DICOM files. Resolves tag addresses through nested sequences and items,
// creates missing ones when storing, reads and writes files, and encodes the
// dataset to and from the bare explicit VR little endian byte stream of the
// image server protocol.
//
// Copies made with shareCopy share one DCMTK dataset until one of them is
// changed: every operation that changes the content, or hands out a node or
// the DCMTK dataset itself (which the caller may change), first gives the
// dataset its own copy when another one still shares it. A study tree keeps
// one copy of a result row per item, and most of them are only ever read.

#include "BQVDataset.h"
#include "QVDicomTextCodec.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <cstdint>
#include <memory>
#include <optional>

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
    // A new dataset with the same content (not the file name) that shares
    // the DCMTK dataset with this one until either of them is changed. A
    // dataset wrapping a DCMTK dataset it does not own hands out a copy.
    // A new empty dataset when there is no DCMTK dataset.
    std::unique_ptr<QVDicomDataset> shareCopy();
    // Deletes the DCMTK dataset when owned (or drops this dataset's share of
    // it) and forgets it either way.
    void releaseDcmDataset();
    // The wrapped DCMTK dataset, which the caller may change: a shared one is
    // copied first. Null after a failed loadFile.
    DcmDataset* getDcmDataset() const;
    // Whether a DCMTK dataset is wrapped (a shared one stays shared).
    bool hasDcmDataset() const { return m_dataset != nullptr; }

    // Reading without changing: a shared DCMTK dataset stays shared.
    // Whether an element is found at the address.
    bool hasElement(const QVTagAddress& address);
    // The text getElement(address)->getString() gives; "" when there is no
    // element at the address.
    TQVString elementText(const QVTagAddress& address);
    // The same for the address (group, element, 0), without building it:
    // the study trees read their rows this way many times per row.
    bool hasElement(uint16_t group, uint16_t element);
    TQVString elementText(uint16_t group, uint16_t element);
    // Both in one lookup: the text, or nothing when there is no element.
    std::optional<TQVString> presentElementText(uint16_t group, uint16_t element);

    // How this dataset's text values are encoded (its Specific Character Set).
    QVDicomTextCodec textCodec() const;

private:
    DcmObject* find(const QVTagAddress& address);
    // The text of an element of the dataset's own level ("" for null) in the
    // character set of `characterSet` (null: the default one).
    static TQVString flatElementText(DcmElement* element, DcmElement* characterSet);
    DcmObject* findOrCreateParent(const QVTagAddress& steps);
    // A dataset sharing `shared`.
    explicit QVDicomDataset(std::shared_ptr<DcmDataset> shared);
    // Gives a DCMTK dataset that another dataset still shares a copy of its
    // own before it is changed or handed out. Const because handing out the
    // dataset is; the content stays the same.
    void detach() const;

    // m_dataset is the dataset worked on: owned (m_owns), wrapped, or the one
    // m_shared holds (m_owns false then).
    mutable bool m_owns = true;
    mutable DcmDataset* m_dataset = nullptr;
    mutable std::shared_ptr<DcmDataset> m_shared;
};
