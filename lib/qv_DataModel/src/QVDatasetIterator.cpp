/*
 * Forwards each step and query to the iterator that the dataset's createIterator() made, which
 * holds the actual position. The constructor refuses a null iterator, so the methods use
 * m_iterator without a check.
 */
#include "QVDatasetIterator.h"

#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "QVDataModelException.h"

QVDatasetIterator::QVDatasetIterator(IQVDataset& dataset) : m_iterator(dataset.createIterator())
{
    if (!m_iterator)
        throw QVDataModelException("The dataset gave no iterator", __FILE__, __LINE__);
}

IQVDatasetIterator& QVDatasetIterator::next()
{
    m_iterator->next();
    // Returns this wrapper and not the inner iterator, so that chained calls keep going through
    // it.
    return *this;
}

IQVDatasetIterator& QVDatasetIterator::previous()
{
    m_iterator->previous();
    return *this;
}

std::unique_ptr<IQVDataElement> QVDatasetIterator::current()
{
    return m_iterator->current();
}

bool QVDatasetIterator::isBegin() const
{
    return m_iterator->isBegin();
}

bool QVDatasetIterator::isEnd() const
{
    return m_iterator->isEnd();
}

std::unique_ptr<IQVDataElement> QVDatasetIterator::getElement()
{
    return m_iterator->getElement();
}

TQVString QVDatasetIterator::getName() const
{
    return m_iterator->getName();
}
