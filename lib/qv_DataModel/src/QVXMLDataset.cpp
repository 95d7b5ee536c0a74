/*
 * Loads an XML document from a file or from memory, reads and edits it by tag address, and saves
 * it. Both load paths end in parse, which replaces m_document and leaves it null on failure,
 * logging instead of throwing. Lookups, inserts and removals walk down from the root element, one
 * address step per level. Elements handed out are copies, so a change reaches the document only
 * through insertElement, addElement or updateElement, and reaches the disk only through saveFile.
 */
#include "QVXMLDataset.h"

#include "QVDataModelException.h"
#include "QVLog.h"
#include "QVSystemTool_Win32.h"
#include "QVValueType.h"
#include "QVXMLDataElement.h"
#include "QVXMLDatasetIteratorImpl.h"
#include "WriteFileSafely.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

XERCES_CPP_NAMESPACE_USE

namespace {

const XMLCh kLS[] = {u'L', u'S', 0};

// Wraps a document so that its last owner frees it with release(), as Xerces requires, and not
// with delete.
std::shared_ptr<DOMDocument> own(DOMDocument* document)
{
    // A shared_ptr built from a null pointer with a deleter still calls that deleter, which would
    // then call release() on null.
    if (document == nullptr)
        return nullptr;
    return std::shared_ptr<DOMDocument>(document, [](DOMDocument* d) { d->release(); });
}

// Children of `parent` that are elements named `name`, counted from 0: the
// n-th of them, or null (also for a negative n).
DOMNode* childNamed(DOMNode* parent, const QVXMLString& name, int n)
{
    if (parent == nullptr || n < 0)
        return nullptr;
    // Counts matching elements only: with children a, b, a, position 1 of "a" is the second a, and
    // b and any text between them are skipped.
    int seen = 0;
    for (DOMNode* child = parent->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && name == child->getNodeName()) {
            if (seen == n)
                return child;
            ++seen;
        }
    }
    return nullptr;
}

TQVString indexMessage(int index, XMLSize_t available)
{
    return "Tried to access index position " + TQVString(index) + " with only " +
           TQVString(static_cast<unsigned long long>(available)) + " available";
}

// The walk of insertElement and removeElement for one step: the index check
// against the number of child nodes of the current node.
void checkIndex(DOMNode* current, const QVXMLString& name, int index)
{
    // With no child of that name there is nothing to count against, so any index passes.
    // insertElement then creates the first such child, and removeElement finds nothing to remove.
    if (index == 0 || childNamed(current, name, 0) == nullptr)
        return;
    // The count takes in text and comment nodes too, so it is an upper bound and not the number of
    // matching elements. An index equal to the count passes: with two a elements as the only
    // children, index 2 is accepted and insertElement appends a third, while index 3 throws.
    const XMLSize_t count = current->getChildNodes()->getLength();
    if (index < 0 || static_cast<XMLSize_t>(index) > count)
        throw QVDataModelException(indexMessage(index, count), __FILE__, __LINE__);
}

} // namespace

// Keeps the first fatal error of a parse; later ones and lesser severities are not recorded. The
// return value does not signal failure: parse asks hasFatal afterwards.
bool QVXMLDataset::XMLErrorHandler::handleError(const DOMError& error)
{
    if (error.getSeverity() == DOMError::DOM_SEVERITY_FATAL_ERROR && !m_fatal) {
        m_fatal = true;
        m_message = QVFromXML(error.getMessage());
        const DOMLocator* where = error.getLocation();
        m_location = where != nullptr ? QVFromXML(where->getURI()) : TQVString();
        m_line = where != nullptr ? static_cast<uint64_t>(where->getLineNumber()) : 0;
    }
    return true;
}

void QVXMLDataset::ParserRelease::operator()(DOMLSParser* parser) const
{
    parser->release();
}

// Sets up the parser once for all later loads. A failure here is logged and not thrown, which
// leaves an object without a parser; parse and clear then return early, so no document appears.
QVXMLDataset::QVXMLDataset(const TQVFilename& filename) : BQVDataset(filename)
{
    try {
        QVXMLEnsurePlatform();
        m_errorHandler = std::make_unique<XMLErrorHandler>(this);
        m_implementation = DOMImplementationRegistry::getDOMImplementation(kLS);
        if (m_implementation == nullptr)
            throw std::runtime_error("no DOM implementation for LS");
        m_parser.reset(static_cast<DOMImplementationLS*>(m_implementation)
                           ->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr));
        DOMConfiguration* config = m_parser->getDomConfig();
        config->setParameter(XMLUni::fgDOMNamespaces, true);
        config->setParameter(XMLUni::fgXercesSchema, false);
        config->setParameter(XMLUni::fgXercesSchemaFullChecking, false);
        config->setParameter(XMLUni::fgDOMValidate, false);
        config->setParameter(XMLUni::fgDOMDatatypeNormalization, true);
        config->setParameter(XMLUni::fgXercesStandardUriConformant, false);
        // The parser keeps a plain pointer to the handler, as it does to the security manager
        // below, so both are members and must outlive it.
        config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(m_errorHandler.get()));
        // The dataset owns the documents it parses.
        config->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
        // Documents from media: nothing is fetched from outside the document,
        // and entity expansion is bounded.
        config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
        config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        m_securityManager = std::make_unique<SecurityManager>();
        m_securityManager->setEntityExpansionLimit(EntityExpansionLimit);
        config->setParameter(XMLUni::fgXercesSecurityManager, m_securityManager.get());
        m_parser->resetDocumentPool();
        QV_LOG(QV_LOG_TRACE, "Creating XML Dataset [Parser=" << static_cast<const void*>(m_parser.get()) << "]");
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Exception caught during construction of QVXMLDataset: " << e.what());
        m_parser.reset();
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Exception caught during construction of QVXMLDataset");
        m_parser.reset();
    }
}

QVXMLDataset::~QVXMLDataset()
{
    // Resetting both here, before the members are destroyed, frees the parser while its error
    // handler and security manager still exist. The try block keeps a Xerces exception from
    // leaving the destructor.
    try {
        m_document.reset();
        m_parser.reset();
    } catch (const DOMException& e) {
        QV_LOG(QV_LOG_ERROR, "DOM error while deleting XML object. Reason[" << QVFromXML(e.getMessage()) << "].");
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Unexpected error while deleting XML object.");
    }
}

// Takes null when the caller caught something other than an XMLException and has no code or
// position to report.
void QVXMLDataset::logLoadFailure(const XMLException* e) const
{
    if (e != nullptr) {
        QV_LOG(QV_LOG_ERROR, "XML Exception caught while loading the XML file ["
                                 << m_filename << "] [Code=" << e->getCode() << "] [Message="
                                 << QVFromXML(e->getMessage()) << "] [File=" << e->getSrcFile()
                                 << "] [Line = " << e->getSrcLine() << "]");
    } else {
        QV_LOG(QV_LOG_ERROR, "Unknown Exception caught while loading the XML file [" << m_filename << "] ");
    }
}

// Shared end of loadFile and memoryParse. The previous document is dropped before the new one is
// read, so a failed parse leaves no document; callers tell success by whether there is one.
void QVXMLDataset::parse(DOMLSInput* input)
{
    m_document.reset();
    // A load discards an encoding given through setEncoding, so that call must come after loading
    // and before saveFile.
    m_encoding.clear();
    if (!m_parser)
        return;
    try {
        m_parser->resetDocumentPool();
        // The handler holds on to its first fatal error, so without the reset a failure of an
        // earlier load would also reject this one.
        m_errorHandler->reset();
        m_document = own(m_parser->parse(input));
        // A fatal error reaches the handler and need not arrive as an exception, so it is checked
        // here, and a partly built tree is not kept.
        if (m_errorHandler->hasFatal()) {
            QV_LOG(QV_LOG_ERROR, "XML Exception caught while loading the XML file ["
                                     << m_filename << "] [Code=fatal error] [Message=" << m_errorHandler->message()
                                     << "] [File=" << m_errorHandler->location()
                                     << "] [Line = " << m_errorHandler->line() << "]");
            m_document.reset();
        }
    } catch (const XMLException& e) {
        logLoadFailure(&e);
        // A DOMException is not an XMLException; it ends in the general handler below, where only
        // the file name is logged.
        m_document.reset();
    } catch (...) {
        logLoadFailure(nullptr);
        m_document.reset();
    }
}

// An empty name reloads the file already set. Throws when there is no name or the file does not
// exist, whereas a file that cannot be parsed is only logged and leaves the dataset without a
// document.
void QVXMLDataset::loadFile(const TQVFilename& name)
{
    if (name.empty() && m_filename.empty())
        throw QVDataModelException("Invalid XML filename - load cancelled: no filename specified", __FILE__,
                                   __LINE__);
    // Runs before the existence check, so if a newly named file is missing, the old document is
    // already gone and m_filename holds the new name.
    if (!name.empty()) {
        m_document.reset();
        m_filename = name;
    }
    if (!QVSystemToolHolder::Instance().fileExists(m_filename))
        throw QVDataModelException("Invalid XML filename: file does not exist" + m_filename, __FILE__, __LINE__);

    const QVXMLString path = QVToXML(m_filename);
    try {
        // The wrapper is told to adopt the file source and deletes it when it goes out of scope,
        // after the parse has finished.
        Wrapper4InputSource input(new LocalFileInputSource(path.c_str()), true);
        parse(&input);
    } catch (const XMLException& e) {
        logLoadFailure(&e);
        m_document.reset();
    } catch (...) {
        logLoadFailure(nullptr);
        m_document.reset();
    }
}

void QVXMLDataset::memoryParse(const TQVString& text, const TQVString& encoding)
{
    try {
        // The last argument, false, leaves the bytes owned by `text`; they are not copied, so
        // `text` must live until parse returns. The source itself is adopted by the wrapper below,
        // and `source` is valid as long as `input` is.
        auto* source = new MemBufInputSource(reinterpret_cast<const XMLByte*>(text.data()), text.size(),
                                             "memoryParse", false);
        Wrapper4InputSource input(source, true);
        // An encoding set on the source takes precedence over the one in the XML declaration.
        // Without it the parser works the encoding out from the text.
        if (!encoding.empty()) {
            const QVXMLString xmlEncoding = QVToXML(encoding);
            source->setEncoding(xmlEncoding.c_str());
        }
        parse(&input);
    } catch (const XMLException& e) {
        logLoadFailure(&e);
        m_document.reset();
    } catch (...) {
        logLoadFailure(nullptr);
        m_document.reset();
    }
}

// Any failure after the name check is logged with its reason and then ends in the one exception at
// the bottom. A given name becomes the dataset's file name even if the save fails.
void QVXMLDataset::saveFile(const TQVFilename& name)
{
    if (name.empty() && m_filename.empty())
        throw QVSystemException("Invalid XML filename - save cancelled: no filename specified", __FILE__, __LINE__);
    if (!name.empty())
        m_filename = name;

    bool saved = false;
    try {
        struct SerializerRelease
        {
            void operator()(DOMLSSerializer* s) const { s->release(); }
        };
        struct OutputRelease
        {
            void operator()(DOMLSOutput* o) const { o->release(); }
        };
        // The implementation is null if the constructor failed before finding one; the writer is
        // then null too and the save ends in the warning branch.
        DOMImplementationLS* ls = static_cast<DOMImplementationLS*>(m_implementation);
        std::unique_ptr<DOMLSSerializer, SerializerRelease> writer(ls != nullptr ? ls->createLSSerializer() : nullptr);
        // The document is written to memory first and the file only when that
        // succeeded, so a document that cannot be written in its encoding
        // leaves the file as it was.
        std::unique_ptr<MemBufFormatTarget> target;
        // Without a document the target stays null, so nothing is written and the file on disk is
        // not touched.
        if (m_document)
            target = std::make_unique<MemBufFormatTarget>();
        if (writer && target) {
            writer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
            // Plain pretty-printing: without it Xerces adds blank lines around
            // element children.
            writer->getDomConfig()->setParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false);
            std::unique_ptr<DOMLSOutput, OutputRelease> output(ls->createLSOutput());
            output->setByteStream(target.get());
            // Empty after a load unless setEncoding was called; the serializer then chooses the
            // encoding from the document itself. After clear it is the one set there.
            const QVXMLString encoding = QVToXML(m_encoding);
            if (!encoding.empty())
                output->setEncoding(encoding.c_str());
            // A false result leaves `saved` unset, so it is reported by the exception at the end.
            if (writer->write(m_document.get(), output.get())) {
                const std::string_view bytes(reinterpret_cast<const char*>(target->getRawBuffer()), target->getLen());
                // The old file stays until the new one is complete; a failure
                // is reported as the file target's own would be.
                std::string error;
                const FileWriteEnd end = WriteFileSafely(m_filename, bytes, 0666, error);
                // These throws are caught by the XMLException handler below, which logs their
                // code; they do not reach the caller directly.
                if (end == FileWriteEnd::NotCreated)
                    ThrowXML(XMLPlatformUtilsException, XMLExcepts::File_CouldNotOpenFile);
                if (end == FileWriteEnd::NotWritten)
                    ThrowXML(XMLPlatformUtilsException, XMLExcepts::File_CouldNotWriteToFile);
                saved = true;
            }
        } else {
            QV_LOG(QV_LOG_WARN, "Cannot write XML file (NULL-object). XMLWriter:"
                                    << static_cast<const void*>(writer.get())
                                    << " DOMFileFormat:" << static_cast<const void*>(target.get()));
        }
    } catch (const XMLException& e) {
        QV_LOG(QV_LOG_WARN, "An XML-error occurred writing the XML file [" << m_filename
                                << "] returning this error code [" << e.getCode() << "]");
    } catch (const DOMException& e) {
        QV_LOG(QV_LOG_WARN, "A DOM-error occurred writing the XML file [" << m_filename
                                << "] returning this error code [" << QVFromXML(e.getMessage()) << "]");
    } catch (...) {
        QV_LOG(QV_LOG_WARN, "An  unknown error occurred writing the XML file [" << m_filename
                                << "] . No additional information available.");
    }
    if (!saved)
        throw QVSystemException("Error writing XML file", __FILE__, __LINE__);
}

// Replaces a loaded document by one that holds just an empty root element named after the file
// without its extension. Without a document or parser it does nothing, so it cannot be used to
// start a document from scratch.
void QVXMLDataset::clear()
{
    if (!m_document || !m_parser || m_implementation == nullptr)
        return;
    m_parser->resetDocumentPool();
    m_document.reset();

    TQVString rootName = m_filename.getName();
    rootName.cutExtension();
    try {
        const QVXMLString root = QVToXML(rootName);
        // The file name must be a valid XML name: one that starts with a digit, for example, makes
        // createDocument throw, and the dataset is left without a document.
        m_document = own(m_implementation->createDocument(nullptr, root.c_str(), nullptr));
        m_encoding = "ISO8859-1";
    } catch (const DOMException& e) {
        m_document.reset();
        throw QVDataModelException(QVFromXML(e.getMessage()), __FILE__, __LINE__);
    }
}

// Returns the node at an address, or null when there is no document or a step has no match. The
// node still belongs to the document. An empty address gives the root element; the root's own name
// is not a step, so the first step names one of its children.
DOMNode* QVXMLDataset::findNode(const QVTagAddress& address) const
{
    if (!m_document)
        return nullptr;
    DOMNode* current = m_document->getDocumentElement();
    int index = 0;
    try {
        size_t stepNumber = 0;
        for (const QVTagAddressElement& step : address) {
            ++stepNumber;
            index = step.getIndex();
            if (current == nullptr)
                return nullptr;
            const QVXMLString name = QVToXML(step.getName());
            // Only the last step can name an attribute, and an attribute wins over a child element
            // of the same name. Its index plays no part, since attribute names are unique within
            // an element.
            if (stepNumber == address.size() && current->hasAttributes()) {
                if (DOMNode* attribute = current->getAttributes()->getNamedItem(name.c_str()))
                    return attribute;
            }
            current = childNamed(current, name, index);
        }
    } catch (const DOMException& e) {
        throw QVDataModelException("Error getting element working on DOM: " + QVFromXML(e.getMessage()), __FILE__,
                                   __LINE__);
    } catch (const QVException&) {
        // Keeps our own exceptions, message included, from being replaced by the general handler
        // below.
        throw;
    } catch (...) {
        throw QVDataModelException("No element found at index position " + TQVString(index), __FILE__, __LINE__);
    }
    return current;
}

// Walks the existing elements as far as they match the address and creates the rest. With only a
// present, a/b/c creates b and c and puts the text into c. If the whole address exists, the index
// of the last step decides between an error and a new sibling.
void QVXMLDataset::insertElement(const IQVDataElement* element)
{
    if (element == nullptr || !m_document)
        return;
    DOMElement* root = m_document->getDocumentElement();
    if (root == nullptr)
        return;
    const QVTagAddress& address = element->getTagAddress();
    const TQVString text = element->getString();
    try {
        DOMNode* current = root;
        bool created = false;
        int lastIndex = 0;
        for (const QVTagAddressElement& step : address) {
            const QVXMLString name = QVToXML(step.getName());
            lastIndex = step.getIndex();
            // Once one step has been created, the new element has no children to search, so the
            // remaining steps are created too and their indexes are ignored.
            if (!created) {
                checkIndex(current, name, lastIndex);
                if (DOMNode* found = childNamed(current, name, lastIndex)) {
                    current = found;
                    continue;
                }
                created = true;
            }
            // A created element goes after all existing children of its parent.
            current = current->appendChild(m_document->createElement(name.c_str()));
        }
        const QVXMLString value = QVToXML(text);
        if (created) {
            // Even an empty value gets a text node, which gives updateElement a first child to
            // write to.
            current->appendChild(m_document->createTextNode(value.c_str()));
        } else if (lastIndex == 0) {
            // Index 0 does not insert in front of an existing element. An empty address also ends
            // here, because it stands for the root.
            throw QVDataModelException("Element already exists", __FILE__, __LINE__);
        } else {
            DOMElement* added = m_document->createElement(current->getNodeName());
            added->appendChild(m_document->createTextNode(value.c_str()));
            // The new element takes over the requested position: with a[0] and a[1] present,
            // inserting at index 1 makes the old a[1] into a[2].
            current->getParentNode()->insertBefore(added, current);
        }
    } catch (const DOMException& e) {
        if (e.code == DOMException::INVALID_CHARACTER_ERR)
            throw QVDataModelException("Error adding element working on DOM: Invalid character", __FILE__, __LINE__);
        throw QVDataModelException("Error adding element to xml working on DOM.", __FILE__, __LINE__);
    }
}

void QVXMLDataset::addElement(const IQVDataElement* element)
{
    if (element == nullptr)
        return;
    // Takes address, type and text from any kind of element, so the caller's object is neither
    // kept nor changed.
    const QVXMLDataElement copy(element->getTagAddress(), element->getValueType(), element->getString());
    insertElement(&copy);
}

void QVXMLDataset::adoptElement(IQVDataElement*)
{
    // Throws before touching the argument, so the caller still owns the element.
    throw QVException("No Implementation", __FILE__, __LINE__);
}

std::unique_ptr<IQVDataElement> QVXMLDataset::createElement(const QVTagAddress& address)
{
    return std::make_unique<QVXMLDataElement>(address, VT_STRING, TQVString());
}

std::unique_ptr<IQVDataElement> QVXMLDataset::getElement(const QVTagAddress& address)
{
    const DOMNode* node = findNode(address);
    if (node == nullptr)
        return nullptr;
    // The type is VT_STRING whatever the text looks like; numbers come from the element's
    // converting getters.
    return std::make_unique<QVXMLDataElement>(address, VT_STRING, QVXMLNodeValue(node));
}

TQVString QVXMLDataset::getElementValue(const QVTagAddress& address)
{
    const std::unique_ptr<IQVDataElement> element = getElement(address);
    // A missing node and an empty one both give an empty text; use getElement to tell them apart.
    return element ? element->getString() : TQVString();
}

void QVXMLDataset::removeElement(const QVTagAddress& address)
{
    // An empty address would otherwise leave the walk at the root element and remove it.
    if (!m_document || address.isEmpty())
        return;
    DOMNode* current = m_document->getDocumentElement();
    try {
        for (const QVTagAddressElement& step : address) {
            if (current == nullptr)
                return; // a step before the last is missing: nothing to remove
            const QVXMLString name = QVToXML(step.getName());
            checkIndex(current, name, step.getIndex());
            // Looks at child elements only, so unlike findNode this does not reach attributes.
            current = childNamed(current, name, step.getIndex());
        }
        if (current == nullptr)
            return;
        DOMNode* removed = current->getParentNode()->removeChild(current);
        // removeChild only detaches the node, which stays in the document's memory until release()
        // frees it.
        removed->release();
    } catch (const DOMException& e) {
        if (e.code == DOMException::NO_MODIFICATION_ALLOWED_ERR)
            throw QVDataModelException("The element to be deleted is read-only. Cannot delete element", __FILE__,
                                       __LINE__);
        if (e.code == DOMException::NOT_FOUND_ERR)
            throw QVDataModelException("The element to be deleted could not be found. Cannot delete element",
                                       __FILE__, __LINE__);
    }
}

void QVXMLDataset::updateElement(const IQVDataElement* element)
{
    if (element == nullptr)
        return;
    DOMNode* node = findNode(element->getTagAddress());
    // Only an existing first child is overwritten, which for an attribute is the text node holding
    // its value. A missing node or one without children is left as it is, with no error.
    if (node == nullptr || node->getFirstChild() == nullptr)
        return;
    try {
        const QVXMLString value = QVToXML(element->getString());
        node->getFirstChild()->setNodeValue(value.c_str());
    } catch (const DOMException& e) {
        throw QVDataModelException("Error updating element working on DOM: " + QVFromXML(e.getMessage()), __FILE__,
                                   __LINE__);
    }
}

void QVXMLDataset::print(std::ostream&)
{
    QV_LOG(QV_LOG_WARN, "Write to stream not implemented for QVXMLDataset");
}

void QVXMLDataset::writeDatasetToStream(std::ostream&)
{
    QV_LOG(QV_LOG_WARN, "QVXMLDataset::writeDatasetToStream not implemented");
}

void QVXMLDataset::readDatasetFromStream(std::istream&)
{
    QV_LOG(QV_LOG_WARN, "QVXMLDataset::readDatasetFromStream not implemented");
}

std::unique_ptr<IQVDatasetIterator> QVXMLDataset::createIterator()
{
    // The document is passed on unchecked and is null when nothing is loaded.
    return std::make_unique<QVXMLDatasetIteratorImpl>(m_document);
}

TQVString QVXMLDataset::getDocumentTypeName()
{
    if (!m_document)
        return TQVString();
    // The name comes from the DOCTYPE declaration and not from the root element; a document
    // without one gives an empty text.
    const DOMDocumentType* type = m_document->getDoctype();
    return type != nullptr ? QVFromXML(type->getName()) : TQVString();
}

void QVXMLDataset::setEncoding(const TQVString& encoding)
{
    // Used by the next saveFile only; the document in memory is not converted, and the name is not
    // checked here.
    m_encoding = encoding;
}
