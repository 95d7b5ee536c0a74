/*
 * Walks a private copy of a dataset depth first without recursion. next() looks for the next
 * element that is not a sequence, while three stacks that grow and shrink together remember where
 * to resume in each container above the current one. current() wraps the element found, with its
 * path rebuilt from those stacks and the text codec determined once from the copy. The constructor
 * already takes the first step, so current() can be used before next() is called.
 */
#include "QVDicomDatasetIteratorImpl.h"

#include "QVDicomDataElement.h"

#include <dcmtk/dcmdata/dcsequen.h>

// m_copy has to stay declared before m_codec and m_container, because both are initialized from
// it.
QVDicomDatasetIteratorImpl::QVDicomDatasetIteratorImpl(const DcmDataset* dataset)
    : m_copy(dataset != nullptr ? new DcmDataset(*dataset) : new DcmDataset()),
      m_codec(QVDicomTextCodec::forDataset(m_copy.get())), m_container(m_copy.get())
{
    // An empty dataset sets both flags, so the next() below returns at once and m_current stays
    // null.
    m_atBegin = m_atEnd = m_copy->card() == 0;
    next();
}

IQVDatasetIterator& QVDicomDatasetIteratorImpl::next()
{
    if (m_atEnd)
        return *this;
    if (m_atBegin) {
        m_atBegin = false;
        m_elementNumber = 0;
        return *this;
    }
    DcmElement* element = m_container->getElement(m_elementNumber);
    for (;;) {
        if (element == nullptr) {
            // This container is done: back to the sequence that holds it and
            // on to its next item.
            if (m_containerStack.empty()) {
                m_atEnd = true;
                m_current = nullptr;
                return *this;
            }
            m_container = m_containerStack.back();
            // The stacked number is that of the sequence itself, so getElement below finds the
            // same sequence again; coming back from item 0, the walk tries item 1.
            m_elementNumber = m_elementNumberStack.back();
            m_itemNumber = m_itemNumberStack.back() + 1;
            m_containerStack.pop_back();
            m_elementNumberStack.pop_back();
            m_itemNumberStack.pop_back();
            element = m_container->getElement(m_elementNumber);
            continue;
        }
        auto* sequence = dynamic_cast<DcmSequenceOfItems*>(element);
        if (sequence == nullptr) {
            m_current = element;
            // From here on m_elementNumber is one past m_current, ready for the next call.
            ++m_elementNumber;
            return *this;
        }
        if (DcmItem* item = sequence->getItem(m_itemNumber)) {
            m_containerStack.push_back(m_container);
            m_elementNumberStack.push_back(m_elementNumber);
            m_itemNumberStack.push_back(m_itemNumber);
            m_container = item;
            m_elementNumber = 0;
            m_itemNumber = 0;
            element = m_container->getElement(0);
            continue;
        }
        // Every item of this sequence has been walked.
        ++m_elementNumber;
        // The next sequence must start at its first item; a number left over would skip items
        // there.
        m_itemNumber = 0;
        element = m_container->getElement(m_elementNumber);
    }
}

IQVDatasetIterator& QVDicomDatasetIteratorImpl::previous()
{
    // Only the position flags move back; the current element stays.
    if (m_atEnd)
        m_atEnd = false;
    else if (!m_atBegin) {
        if (m_elementNumber == 0)
            m_atBegin = true;
        else
            --m_elementNumber;
    }
    return *this;
}

QVTagAddress QVDicomDatasetIteratorImpl::currentPath() const
{
    // One sequence step and one item step per level entered (sequence steps
    // carry index 0 whatever item is walked), then the element's own step.
    QVTagAddress path;
    for (size_t level = 0; level < m_containerStack.size(); ++level) {
        // For a leaf in the second item of sequence (0008,1140) the path is (0008,1140,0),
        // (FFFE,E000,0), then the leaf's own tag.
        const DcmElement* sequence = m_containerStack[level]->getElement(m_elementNumberStack[level]);
        path.append(sequence->getGTag(), sequence->getETag(), 0);
        path.append(0xFFFE, 0xE000, 0);
    }
    path.append(m_current->getGTag(), m_current->getETag(), 0);
    return path;
}

std::unique_ptr<IQVDataElement> QVDicomDatasetIteratorImpl::current()
{
    if (m_current == nullptr)
        return nullptr;
    return std::make_unique<QVDicomDataElement>(m_current, false, currentPath(), m_codec);
}

TQVString QVDicomDatasetIteratorImpl::getName() const
{
    if (m_current == nullptr)
        return TQVString();
    TQVString group;
    TQVString element;
    group.assignHex(m_current->getGTag(), "0x");
    element.assignHex(m_current->getETag(), "0x");
    return group + " , " + element;
}
