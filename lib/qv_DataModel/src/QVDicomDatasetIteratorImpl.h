#pragma once
// Visits every leaf element of a DICOM dataset, descending into sequences
// and their items as it meets them, so the order is the file's. It walks a
// copy of its own, so changing the dataset meanwhile cannot break it.

#include "IQVDatasetIterator.h"
#include "QVDicomTextCodec.h"
#include "QVTagAddress.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <deque>
#include <memory>

class QVDicomDatasetIteratorImpl : public IQVDatasetIterator
{
public:
    // Walks a copy of `dataset` (none: an empty walk) and stands on its first element.
    explicit QVDicomDatasetIteratorImpl(const DcmDataset* dataset);
    ~QVDicomDatasetIteratorImpl() override = default;

    QVDicomDatasetIteratorImpl(const QVDicomDatasetIteratorImpl&) = delete;
    QVDicomDatasetIteratorImpl& operator=(const QVDicomDatasetIteratorImpl&) = delete;

    IQVDatasetIterator& next() override;
    IQVDatasetIterator& previous() override;
    // Element objects of the walk wrap nodes of its copy: valid while the walk exists.
    std::unique_ptr<IQVDataElement> current() override;
    bool isBegin() const override { return m_atBegin; }
    bool isEnd() const override { return m_atEnd; }
    std::unique_ptr<IQVDataElement> getElement() override { return current(); }
    // "0x<group> , 0x<element>" in upper-case hexadecimal; "" without a current element.
    TQVString getName() const override;
    int getReserved() const override { return 0; }

private:
    // The steps from the top level to the current element.
    QVTagAddress currentPath() const;

    std::unique_ptr<DcmDataset> m_copy;
    QVDicomTextCodec m_codec;
    DcmItem* m_container = nullptr;
    DcmElement* m_current = nullptr;
    unsigned long m_elementNumber = 0;
    unsigned long m_itemNumber = 0;
    std::deque<DcmItem*> m_containerStack;
    std::deque<unsigned long> m_elementNumberStack;
    std::deque<unsigned long> m_itemNumberStack;
    bool m_atEnd = false;
    bool m_atBegin = false;
};
