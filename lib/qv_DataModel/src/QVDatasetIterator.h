/*
 * Gives callers one concrete iterator type that they can create directly for whatever kind of
 * dataset they hold.
 */
#pragma once
// A walk over any dataset: holds the iterator the dataset makes and forwards
// to it.

#include "IQVDatasetIterator.h"

class IQVDataset;

class QVDatasetIterator : public IQVDatasetIterator
{
public:
    explicit QVDatasetIterator(IQVDataset& dataset);
    ~QVDatasetIterator() override = default;

    // The wrapper is the only owner of the inner iterator and its position, so it cannot be
    // copied.
    QVDatasetIterator(const QVDatasetIterator&) = delete;
    QVDatasetIterator& operator=(const QVDatasetIterator&) = delete;

    IQVDatasetIterator& next() override;
    IQVDatasetIterator& previous() override;
    std::unique_ptr<IQVDataElement> current() override;
    bool isBegin() const override;
    bool isEnd() const override;
    std::unique_ptr<IQVDataElement> getElement() override;
    TQVString getName() const override;
    // Answered here; the inner iterator is not asked.
    int getReserved() const override { return 0; }

private:
    std::unique_ptr<IQVDatasetIterator> m_iterator;
};
