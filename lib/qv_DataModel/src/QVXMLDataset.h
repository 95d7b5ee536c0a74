#pragma once
// The XML dataset: an XML document (Xerces-C DOM) read and changed with the
// same calls as a DICOM dataset. Used for the configuration files, the update
// manifests and the catalogues of foreign media.
//
// Addresses are named steps below the root element (whose own name is never
// part of an address): each step names a child element of the node reached so
// far, its index choosing among children of that name (case-sensitive, in
// document order). When reading, the last step may name an attribute of the
// node before it, which then wins over a child element of the same name. A
// value is the text of the node's first child when that is text (or of the
// attribute), with blanks, tabs, CR and LF trimmed at both ends.
//
// XML may come from media, so the parser loads no external DTD, resolves no
// external entity and limits entity expansion.

#include "BQVDataset.h"
#include "QVXMLDatasetText.h"

#include <xercesc/dom/DOMErrorHandler.hpp>

#include <memory>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMImplementation;
class DOMLSInput;
class DOMLSParser;
class DOMNode;
class SecurityManager;
class XMLException;
XERCES_CPP_NAMESPACE_END

class QVXMLDataset : public BQVDataset
{
public:
    // Most entity references a document may expand.
    static constexpr unsigned EntityExpansionLimit = 10000;

    // No document until loadFile, memoryParse or clear.
    explicit QVXMLDataset(const TQVFilename& filename = TQVFilename());
    ~QVXMLDataset() override;

    // Parses a file. An empty name reloads the dataset's own file; a new name
    // replaces the stored one. No name at all, or a file that does not
    // exist, raises QVDataModelException. Parser failures are logged and
    // leave the dataset without a document.
    void loadFile(const TQVFilename& name) override;
    // Parses a document held in memory (all of its bytes); a non-empty
    // encoding overrides the one the parser would detect.
    virtual void memoryParse(const TQVString& text, const TQVString& encoding);
    // Writes the document pretty-printed; an empty name means the dataset's
    // own file name, any other becomes it. Failure raises QVSystemException
    // "Error writing XML file".
    void saveFile(const TQVFilename& name) override;
    // With a document: replaces it by a new one holding only a root element
    // named after the file name (its last part without extension), declared
    // "ISO8859-1". Without a document nothing happens.
    void clear() override;

    // Creates the missing steps and stores the text; an existing node at
    // index 0 raises "Element already exists", at index n > 0 the new element
    // is inserted before it.
    void insertElement(const IQVDataElement* element) override;
    // insertElement of an XML copy of any element.
    void addElement(const IQVDataElement* element) override;
    // Not supported: raises QVException "No Implementation".
    void adoptElement(IQVDataElement* element) override;
    std::unique_ptr<IQVDataElement> createElement(const QVTagAddress& address) override;
    std::unique_ptr<IQVDataElement> getElement(const QVTagAddress& address) override;
    TQVString getElementValue(const QVTagAddress& address) override;
    // Removes the node (with everything below it); a missing node changes nothing.
    void removeElement(const QVTagAddress& address) override;
    // Sets the text of an existing node that has a first child; never creates nodes.
    void updateElement(const IQVDataElement* element) override;

    // Not supported: each writes one WARN line.
    void print(std::ostream& os) override;
    void writeDatasetToStream(std::ostream& os) override;
    void readDatasetFromStream(std::istream& is) override;

    std::unique_ptr<IQVDatasetIterator> createIterator() override;

    // The name in the document type declaration; "" without one.
    virtual TQVString getDocumentTypeName();
    // The encoding the document is declared in when it is saved. A parsed
    // document keeps its own until this is called; clear sets "ISO8859-1".
    virtual void setEncoding(const TQVString& encoding);
    // The encoding set by clear or setEncoding ("" when the document keeps its own).
    const TQVString& getEncoding() const { return m_encoding; }

    // True while a document is held.
    bool hasDocument() const { return m_document != nullptr; }

private:
    // Answers every report of the parser with the request to go on, and
    // keeps the first fatal one: a document that is not well-formed (or not
    // readable at all) is dropped after the parse rather than used in part.
    class XMLErrorHandler : public XERCES_CPP_NAMESPACE::DOMErrorHandler
    {
    public:
        explicit XMLErrorHandler(QVXMLDataset* dataset) : m_dataset(dataset) {}
        bool handleError(const XERCES_CPP_NAMESPACE::DOMError& error) override;

        void reset() { m_fatal = false; }
        bool hasFatal() const { return m_fatal; }
        const TQVString& message() const { return m_message; }
        const TQVString& location() const { return m_location; }
        uint64_t line() const { return m_line; }

    private:
        [[maybe_unused]] QVXMLDataset* m_dataset;
        bool m_fatal = false;
        TQVString m_message;
        TQVString m_location;
        uint64_t m_line = 0;
    };

    struct ParserRelease
    {
        void operator()(XERCES_CPP_NAMESPACE::DOMLSParser* parser) const;
    };

    void parse(XERCES_CPP_NAMESPACE::DOMLSInput* input);
    void logLoadFailure(const XERCES_CPP_NAMESPACE::XMLException* e) const;
    XERCES_CPP_NAMESPACE::DOMNode* findNode(const QVTagAddress& address) const;

    std::shared_ptr<XERCES_CPP_NAMESPACE::DOMDocument> m_document;
    std::unique_ptr<XERCES_CPP_NAMESPACE::DOMLSParser, ParserRelease> m_parser;
    XERCES_CPP_NAMESPACE::DOMImplementation* m_implementation = nullptr;
    std::unique_ptr<XMLErrorHandler> m_errorHandler;
    std::unique_ptr<XERCES_CPP_NAMESPACE::SecurityManager> m_securityManager;
    TQVString m_encoding;
};
