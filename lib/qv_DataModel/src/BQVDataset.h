#pragma once
// The part both dataset implementations share: the file name and the
// comparison of two whole datasets.

#include "IQVDataset.h"

class BQVDataset : public IQVDataset
{
public:
    explicit BQVDataset(const TQVFilename& filename = TQVFilename());
    ~BQVDataset() override = default;

    BQVDataset(const BQVDataset&) = delete;
    BQVDataset& operator=(const BQVDataset&) = delete;

    TQVFilename getFilename() const override { return m_filename; }
    // True when both walks give the same names and texts, position by
    // position, and end together.
    virtual bool compare(IQVDataset& other);
    uint32_t getEncodedLength() override { return 0; }

protected:
    TQVFilename m_filename;
};
