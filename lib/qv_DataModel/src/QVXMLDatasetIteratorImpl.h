#pragma once
// A walk over the elements of an XML document in document order, starting at
// the root element. The first next() stays on the root; every later one moves
// on. The walk shares the document, so it stays valid even when its dataset
// loads another document or goes away (it then walks the old one).

#include "IQVDatasetIterator.h"
#include "QVXMLDatasetText.h"

#include <memory>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMNode;
class DOMNodeIterator;
XERCES_CPP_NAMESPACE_END

class QVXMLDatasetIteratorImpl : public IQVDatasetIterator
{
public:
    // A null document gives an empty walk (at its end, no current node).
    explicit QVXMLDatasetIteratorImpl(std::shared_ptr<XERCES_CPP_NAMESPACE::DOMDocument> document);
    ~QVXMLDatasetIteratorImpl() override;

    QVXMLDatasetIteratorImpl(const QVXMLDatasetIteratorImpl&) = delete;
    QVXMLDatasetIteratorImpl& operator=(const QVXMLDatasetIteratorImpl&) = delete;

    IQVDatasetIterator& next() override;
    IQVDatasetIterator& previous() override;
    std::unique_ptr<IQVDataElement> current() override { return getElement(); }
    bool isBegin() const override { return m_atBegin; }
    bool isEnd() const override { return m_atEnd; }
    // The current node's element: its address from below the root (the root
    // itself has the empty address), code 1 and its value; null without one.
    std::unique_ptr<IQVDataElement> getElement() override;
    // The current node's name; "" without one.
    TQVString getName() const override;
    int getReserved() const override { return 0; }

private:
    struct IteratorRelease
    {
        void operator()(XERCES_CPP_NAMESPACE::DOMNodeIterator* iterator) const;
    };

    // Moves to the previous element; false when there is none.
    bool stepBack();

    // Declared first: the node iterator must go before the document.
    std::shared_ptr<XERCES_CPP_NAMESPACE::DOMDocument> m_document;
    bool m_atEnd = true;
    bool m_atBegin = true;
    XERCES_CPP_NAMESPACE::DOMNode* m_current = nullptr;
    std::unique_ptr<XERCES_CPP_NAMESPACE::DOMNodeIterator, IteratorRelease> m_walk;
};
