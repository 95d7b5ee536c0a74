/*
 * Walks the elements of a shared XML document with a Xerces-C node iterator and hands out the
 * current one as a data element. The constructor already fetches the root into m_current, so the
 * first next() only clears m_atBegin. previous() moves through stepBack, while getElement and
 * getName read m_current without moving the walk.
 */
#include "QVXMLDatasetIteratorImpl.h"

#include "QVLog.h"
#include "QVTagAddress.h"
#include "QVValueType.h"
#include "QVXMLDataElement.h"

#include <xercesc/dom/DOM.hpp>

XERCES_CPP_NAMESPACE_USE

void QVXMLDatasetIteratorImpl::IteratorRelease::operator()(DOMNodeIterator* iterator) const
{
    iterator->release();
}

QVXMLDatasetIteratorImpl::QVXMLDatasetIteratorImpl(std::shared_ptr<DOMDocument> document)
    : m_document(std::move(document))
{
    if (!m_document)
        return;
    try {
        // The walk starts at the root element, also when a document type
        // declaration, comment or processing instruction comes before it.
        DOMElement* root = m_document->getDocumentElement();
        if (root == nullptr)
            return;
        m_walk.reset(m_document->createNodeIterator(root, DOMNodeFilter::SHOW_ELEMENT, nullptr, false));
        m_current = m_walk->nextNode();
        // A root without child nodes leaves the walk at its end at once, with m_current still on
        // the root until next() clears it.
        m_atEnd = m_current == nullptr || !m_current->hasChildNodes();
    } catch (const DOMException& e) {
        QV_LOG(QV_LOG_ERROR, "DOM error on xml-iterator creation" << QVFromXML(e.getMessage()));
        m_walk.reset();
        m_current = nullptr;
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Unexpected error on xml-iterator creation");
        m_walk.reset();
        m_current = nullptr;
    }
}

QVXMLDatasetIteratorImpl::~QVXMLDatasetIteratorImpl() = default;

IQVDatasetIterator& QVXMLDatasetIteratorImpl::next()
{
    if (m_atEnd || !m_walk) {
        m_atEnd = true;
        m_current = nullptr;
    } else if (m_atBegin) {
        m_atBegin = false;
    } else {
        m_current = m_walk->nextNode();
        if (m_current == nullptr)
            m_atEnd = true;
    }
    return *this;
}

bool QVXMLDatasetIteratorImpl::stepBack()
{
    // A node iterator stands between nodes: after nextNode() gave b, previousNode() gives b again,
    // and only a second call reaches the element before it. Past the end m_current is null, so the
    // first call already gives the last element.
    DOMNode* node = m_walk->previousNode();
    if (node != nullptr && node == m_current)
        node = m_walk->previousNode();
    // At the front m_current keeps its node, so previous() can set m_atBegin with the root still
    // current.
    if (node == nullptr)
        return false;
    m_current = node;
    return true;
}

IQVDatasetIterator& QVXMLDatasetIteratorImpl::previous()
{
    if (!m_walk)
        return *this;
    if (m_atEnd) {
        m_atEnd = false;
        stepBack();
    } else if (!m_atBegin) {
        if (!stepBack())
            m_atBegin = true;
    }
    return *this;
}

std::unique_ptr<IQVDataElement> QVXMLDatasetIteratorImpl::getElement()
{
    if (m_current == nullptr)
        return nullptr;
    QVTagAddress address;
    // Climbs to the document and prepends one step per level. In <A><B/><C/><B/></A> the last B
    // has one earlier B, which gives A 0, B 1; dropping the root's step leaves B 1.
    for (DOMNode* node = m_current; node != nullptr && node->getNodeType() != DOMNode::DOCUMENT_NODE;
         node = node->getParentNode()) {
        int index = 0;
        for (DOMNode* sibling = node->getPreviousSibling(); sibling != nullptr;
             sibling = sibling->getPreviousSibling()) {
            if (sibling->getNodeType() == DOMNode::ELEMENT_NODE &&
                XMLString::equals(sibling->getNodeName(), node->getNodeName()))
                ++index;
        }
        address.prependNamed(QVFromXML(node->getNodeName()), index);
    }
    // The root's own step is no part of an address.
    if (!address.isEmpty())
        address.popFront();
    return std::make_unique<QVXMLDataElement>(address, VT_STRING, QVXMLNodeValue(m_current));
}

TQVString QVXMLDatasetIteratorImpl::getName() const
{
    return m_current != nullptr ? QVFromXML(m_current->getNodeName()) : TQVString();
}
