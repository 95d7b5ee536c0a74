#include "QVDicomDataset.h"

#include "QVDataModelException.h"
#include "QVDicomDataElement.h"
#include "QVDicomDatasetIteratorImpl.h"
#include "QVDicomStreamCheck.h"
#include "QVLog.h"
#include "WriteFileSafely.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmdata/dcwcache.h>

#include <filesystem>
#include <sstream>
#include <vector>

namespace {

// Largest value DCMTK reads into memory at once from a byte stream.
constexpr Uint32 kStreamMaxReadLength = 1048576;

const DcmTagKey kItemTag(0xFFFE, 0xE000);

// The tag of a step; the system's private groups carry their creator so
// that the dictionary gives the VR of nodes created for them.
DcmTag stepTag(const QVTagAddressElement& step)
{
    const DcmTagKey key(step.getGroup(), step.getElement());
    return QVIsPrivateGroup(step.getGroup()) ? DcmTag(key, QVDicomDataElement::PrivateCreator) : DcmTag(key);
}

[[noreturn]] void throwInsertFailed(const DcmObject& parent, int line)
{
    std::ostringstream text;
    text << "Failed to insert Item below Sequence [Parent: (" << std::hex << parent.getGTag() << ", "
         << parent.getETag() << ")";
    throw QVDataModelException(text.str(), __FILE__, line);
}

// The name exists and is not a folder. (The system tool's fileExists, which
// answers the same, belongs to a library above this one.)
bool fileExists(const TQVString& name)
{
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(static_cast<const std::string&>(name)), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Too short to hold the 128-byte preamble and "DICM": such a file can only be
// a bare dataset.
bool shorterThanFilePreamble(const TQVString& name)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(static_cast<const std::string&>(name)), error);
    return !error && size < 132;
}

// An element of the dataset's own level looked up along its elements, in
// order: what find answers for the one-step address (key, index 0) while no
// sequence lies in the dataset (find looks into sequences on the way),
// without its search stack and without a second search for the character
// set. Answers whether it could decide; then `element` is the element found
// or null, `characterSet` the Specific Character Set element or null. The
// study trees read their rows this way many times per row.
bool findInFlatDataset(DcmDataset& dataset, const DcmTagKey& key, DcmElement*& element, DcmElement*& characterSet)
{
    if (key == kItemTag)
        return false;
    element = nullptr;
    characterSet = nullptr;
    // The elements come in tag order. Once the element is found, a sequence
    // after it no longer matters; the character set comes early.
    for (DcmObject* node = dataset.nextInContainer(nullptr); node != nullptr; node = dataset.nextInContainer(node)) {
        if (!node->isLeaf() || node->ident() == EVR_PixelData)
            return false;
        const DcmTagKey tag = node->getTag();
        if (tag == DCM_SpecificCharacterSet)
            characterSet = static_cast<DcmElement*>(node);
        if (tag == key && element == nullptr)
            element = static_cast<DcmElement*>(node);
        if (element != nullptr && DCM_SpecificCharacterSet < tag)
            break;
    }
    return true;
}

bool findInFlatDataset(DcmDataset& dataset, const QVTagAddress& address, DcmElement*& element,
                       DcmElement*& characterSet)
{
    if (address.size() != 1)
        return false;
    const QVTagAddressElement& step = *address.begin();
    if (step.getIndex() != 0)
        return false;
    return findInFlatDataset(dataset, DcmTagKey(step.getGroup(), step.getElement()), element, characterSet);
}

// What QVDicomTextCodec::forDataset answers, from the element it looks up.
QVDicomTextCodec codecOf(DcmElement* characterSet)
{
    OFString value;
    if (characterSet != nullptr && characterSet->getOFStringArray(value).good())
        return QVDicomTextCodec::forCharacterSet(TQVString(value.c_str()));
    return QVDicomTextCodec::forDataset(nullptr);
}

// The dataset's bytes as DCMTK's own saveFile writes them to a file: implicit
// VR little endian, undefined lengths, group lengths computed anew.
OFCondition encodeForFile(DcmDataset& dataset, std::string& out)
{
    out.clear();
    std::vector<char> buffer(1 << 16);
    DcmOutputBufferStream stream(buffer.data(), buffer.size());
    DcmWriteCache cache;
    dataset.transferInit();
    OFCondition status = EC_StreamNotifyClient;
    while (status == EC_StreamNotifyClient) {
        status = dataset.write(stream, EXS_LittleEndianImplicit, EET_UndefinedLength, &cache, EGL_recalcGL);
        void* chunk = nullptr;
        offile_off_t length = 0;
        stream.flushBuffer(chunk, length);
        if (length > 0)
            out.append(static_cast<const char*>(chunk), static_cast<size_t>(length));
    }
    dataset.transferEnd();
    return status;
}

} // namespace

QVDicomDataset::QVDicomDataset() : m_owns(true), m_dataset(new DcmDataset())
{
}

QVDicomDataset::QVDicomDataset(DcmDataset* dataset, bool owns) : m_owns(owns), m_dataset(dataset)
{
}

QVDicomDataset::QVDicomDataset(std::shared_ptr<DcmDataset> shared)
    : m_owns(false), m_dataset(shared.get()), m_shared(std::move(shared))
{
}

QVDicomDataset::~QVDicomDataset()
{
    releaseDcmDataset();
}

std::unique_ptr<DcmDataset> QVDicomDataset::copyDcmDataset() const
{
    if (m_dataset == nullptr)
        return nullptr;
    return std::make_unique<DcmDataset>(*m_dataset);
}

std::unique_ptr<QVDicomDataset> QVDicomDataset::shareCopy()
{
    if (m_dataset == nullptr)
        return std::make_unique<QVDicomDataset>();
    if (!m_shared) {
        if (!m_owns) {
            // Whoever owns the wrapped dataset may change it at any time.
            return std::unique_ptr<QVDicomDataset>(
                new QVDicomDataset(std::shared_ptr<DcmDataset>(copyDcmDataset().release())));
        }
        m_shared.reset(m_dataset);
        m_owns = false;
    }
    return std::unique_ptr<QVDicomDataset>(new QVDicomDataset(m_shared));
}

void QVDicomDataset::detach() const
{
    if (m_shared && m_shared.use_count() > 1) {
        m_shared = std::make_shared<DcmDataset>(*m_shared);
        m_dataset = m_shared.get();
    }
}

DcmDataset* QVDicomDataset::getDcmDataset() const
{
    detach();
    return m_dataset;
}

void QVDicomDataset::releaseDcmDataset()
{
    if (m_shared)
        m_shared.reset();
    else if (m_owns)
        delete m_dataset;
    m_dataset = nullptr;
}

QVDicomTextCodec QVDicomDataset::textCodec() const
{
    return QVDicomTextCodec::forDataset(m_dataset);
}

DcmObject* QVDicomDataset::find(const QVTagAddress& address)
{
    if (m_dataset == nullptr)
        throw QVDataModelException("Invalid OFFIS dataset. Search for group/element information aborted",
                                   __FILE__, __LINE__);
    DcmObject* current = m_dataset;
    for (const QVTagAddressElement& step : address) {
        const DcmTagKey key(step.getGroup(), step.getElement());
        // Following a sequence step that already picked an item, an item step
        // means that very item: a search here would wander into sequences
        // nested inside it.
        if (key == kItemTag && current != m_dataset && current->getTag() == kItemTag)
            continue;
        // The first node with the tag in element order, looking into every
        // sequence on the way: a one-step address also finds an element
        // nested in an earlier sequence.
        DcmStack stack;
        if (current->search(key, stack, ESM_fromHere, OFTrue).bad() || stack.empty()) {
            if (current->getTag() == key)
                continue;
            return nullptr;
        }
        if (step.getIndex() == 0) {
            current = stack.top();
            continue;
        }
        if (auto* item = dynamic_cast<DcmItem*>(current)) {
            DcmItem* chosen = nullptr;
            if (item->findAndGetSequenceItem(key, chosen, step.getIndex()).good() && chosen != nullptr)
                current = chosen;
        }
    }
    return current;
}

DcmObject* QVDicomDataset::findOrCreateParent(const QVTagAddress& steps)
{
    DcmObject* current = m_dataset;
    for (const QVTagAddressElement& step : steps) {
        if (current == nullptr)
            break;
        const DcmTag tag = stepTag(step);
        DcmStack stack;
        if (current->search(tag, stack, ESM_fromHere, OFFalse).bad() || stack.empty()) {
            if (current->getTag() == tag)
                continue; // the item a sequence step chose
            if (auto* item = dynamic_cast<DcmItem*>(current)) {
                // A sequence created here goes on with a new first item,
                // whatever index its step carries.
                if (item->insertEmptyElement(tag, OFTrue).bad())
                    throwInsertFailed(*current, __LINE__);
                DcmElement* created = nullptr;
                item->findAndGetElement(tag, created, OFFalse);
                current = created;
            } else if (auto* sequence = dynamic_cast<DcmSequenceOfItems*>(current)) {
                auto newItem = std::make_unique<DcmItem>();
                if (sequence->append(newItem.get()).bad())
                    throwInsertFailed(*current, __LINE__);
                current = newItem.release();
            } else {
                current = nullptr;
            }
            continue;
        }
        if (step.getIndex() == 0) {
            current = stack.top();
            continue;
        }
        // Item number `index` (from 0; -1 the last); missing items up to it
        // are appended empty.
        DcmItem* chosen = nullptr;
        auto* item = dynamic_cast<DcmItem*>(current);
        if (item == nullptr || item->findOrCreateSequenceItem(tag, chosen, step.getIndex()).bad())
            chosen = nullptr;
        current = chosen;
    }
    return current;
}

void QVDicomDataset::insertElement(const IQVDataElement* element)
{
    if (element == nullptr)
        throw QVDataModelException("Failed to add element to dataset - element is NULL", __FILE__, __LINE__);
    const auto* dicom = dynamic_cast<const QVDicomDataElement*>(element);
    if (dicom == nullptr)
        throw QVDataModelException("Failed to insert Element - not a DICOM element", __FILE__, __LINE__);
    if (dicom->getDcmElement() == nullptr)
        throw QVDataModelException("Copy Offis Element failed.", __FILE__, __LINE__);
    std::unique_ptr<DcmElement> copy(dynamic_cast<DcmElement*>(dicom->getDcmElement()->clone()));
    if (!copy)
        throw QVDataModelException("Copy Offis Element failed.", __FILE__, __LINE__);

    detach();
    QVTagAddress parentPath = dicom->getTagAddress();
    parentPath.popBack();
    auto* parent = dynamic_cast<DcmItem*>(findOrCreateParent(parentPath));
    if (parent == nullptr)
        throw QVDataModelException("Failed to insert Element - parent is not an item", __FILE__, __LINE__);

    QVDicomTextCodec::recode(*copy, dicom->getTextCodec(), textCodec());
    if (parent->insert(copy.get(), OFTrue, OFFalse).bad())
        throwInsertFailed(*parent, __LINE__);
    copy.release();
}

void QVDicomDataset::addElement(const IQVDataElement* element)
{
    if (element == nullptr)
        throw QVDataModelException("Failed to add element to dataset - element is NULL", __FILE__, __LINE__);
    insertElement(element);
}

void QVDicomDataset::adoptElement(IQVDataElement* element)
{
    if (element == nullptr)
        throw QVDataModelException("Failed to add element to dataset - element is NULL", __FILE__, __LINE__);
    auto* dicom = dynamic_cast<QVDicomDataElement*>(element);
    if (dicom == nullptr || dicom->getDcmElement() == nullptr)
        throw QVDataModelException("Failed to insert Element - not a DICOM element", __FILE__, __LINE__);
    if (m_dataset == nullptr)
        throw QVDataModelException("Failed to insert Element - parent is not an item", __FILE__, __LINE__);

    detach();
    const QVDicomTextCodec codec = textCodec();
    if (!dicom->ownsDcmElement()) {
        // The node belongs to another dataset or walk: handing it over would
        // give it two owners, so the dataset takes a copy.
        std::unique_ptr<DcmElement> copy(dynamic_cast<DcmElement*>(dicom->getDcmElement()->clone()));
        if (!copy)
            throw QVDataModelException("Copy Offis Element failed.", __FILE__, __LINE__);
        QVDicomTextCodec::recode(*copy, dicom->getTextCodec(), codec);
        if (m_dataset->insert(copy.get(), OFTrue, OFFalse).good())
            copy.release();
        return;
    }
    DcmElement* node = dicom->getDcmElement();
    const QVDicomTextCodec previous = dicom->getTextCodec();
    dicom->disownDcmElement(codec);
    if (m_dataset->insert(node, OFTrue, OFFalse).bad()) {
        dicom->reclaimDcmElement(previous);
        return;
    }
    QVDicomTextCodec::recode(*node, previous, codec);
}

std::unique_ptr<IQVDataElement> QVDicomDataset::createElement(const QVTagAddress& address)
{
    return std::make_unique<QVDicomDataElement>(address, TQVString());
}

std::unique_ptr<IQVDataElement> QVDicomDataset::getElement(const QVTagAddress& address)
{
    // The element handed out can change its node.
    detach();
    auto* element = dynamic_cast<DcmElement*>(find(address));
    if (element == nullptr)
        return nullptr;
    return std::make_unique<QVDicomDataElement>(element, false, address, textCodec());
}

bool QVDicomDataset::hasElement(const QVTagAddress& address)
{
    DcmElement* element = nullptr;
    DcmElement* characterSet = nullptr;
    if (m_dataset != nullptr && findInFlatDataset(*m_dataset, address, element, characterSet))
        return element != nullptr;
    return dynamic_cast<DcmElement*>(find(address)) != nullptr;
}

TQVString QVDicomDataset::elementText(const QVTagAddress& address)
{
    DcmElement* element = nullptr;
    DcmElement* characterSet = nullptr;
    if (m_dataset != nullptr && findInFlatDataset(*m_dataset, address, element, characterSet))
        return flatElementText(element, characterSet);
    element = dynamic_cast<DcmElement*>(find(address));
    if (element == nullptr)
        return TQVString();
    return QVDicomDataElement(element, false, address, textCodec()).getString();
}

bool QVDicomDataset::hasElement(uint16_t group, uint16_t element)
{
    DcmElement* found = nullptr;
    DcmElement* characterSet = nullptr;
    if (m_dataset != nullptr && findInFlatDataset(*m_dataset, DcmTagKey(group, element), found, characterSet))
        return found != nullptr;
    return hasElement(QVTagAddress(group, element, 0));
}

TQVString QVDicomDataset::elementText(uint16_t group, uint16_t element)
{
    DcmElement* found = nullptr;
    DcmElement* characterSet = nullptr;
    if (m_dataset != nullptr && findInFlatDataset(*m_dataset, DcmTagKey(group, element), found, characterSet))
        return flatElementText(found, characterSet);
    return elementText(QVTagAddress(group, element, 0));
}

std::optional<TQVString> QVDicomDataset::presentElementText(uint16_t group, uint16_t element)
{
    DcmElement* found = nullptr;
    DcmElement* characterSet = nullptr;
    if (m_dataset != nullptr && findInFlatDataset(*m_dataset, DcmTagKey(group, element), found, characterSet)) {
        if (found == nullptr)
            return std::nullopt;
        return flatElementText(found, characterSet);
    }
    const QVTagAddress address(group, element, 0);
    if (!hasElement(address))
        return std::nullopt;
    return elementText(address);
}

TQVString QVDicomDataset::flatElementText(DcmElement* element, DcmElement* characterSet)
{
    if (element == nullptr)
        return TQVString();
    // As QVDicomDataElement::getString, without making the element handle
    // (and its copy of the address) for every read.
    char* text = nullptr;
    Uint32 length = 0;
    if (element->getString(text, length).good() && text != nullptr && length > 0)
        return codecOf(characterSet).decode(std::string_view(text, length), DcmVR(element->getVR()));
    OFString first;
    if (element->getOFString(first, 0, OFTrue).good())
        return TQVString(std::string(first.c_str(), first.size()));
    return TQVString();
}

TQVString QVDicomDataset::getElementValue(const QVTagAddress& address)
{
    auto* element = dynamic_cast<DcmElement*>(find(address));
    char* text = nullptr;
    Uint32 length = 0;
    if (element == nullptr || element->getString(text, length).bad() || text == nullptr || length == 0)
        return TQVString();
    return textCodec().decode(std::string_view(text, length), DcmVR(element->getVR()));
}

void QVDicomDataset::removeElement(const QVTagAddress& address)
{
    detach();
    QVTagAddress parentPath = address;
    const QVTagAddressElement leaf = parentPath.popBack();
    DcmObject* parent = find(parentPath);
    if (auto* item = dynamic_cast<DcmItem*>(parent)) {
        delete item->remove(DcmTagKey(leaf.getGroup(), leaf.getElement()));
        return;
    }
    if (auto* sequence = dynamic_cast<DcmSequenceOfItems*>(parent)) {
        if (leaf.getIndex() >= 0)
            delete sequence->remove(static_cast<unsigned long>(leaf.getIndex()));
        return;
    }
    throw QVDataModelException("Failed to remove existing Element from Dataset - Parent type does not match",
                               __FILE__, __LINE__);
}

void QVDicomDataset::loadFile(const TQVFilename& name)
{
    releaseDcmDataset();
    if (!name.empty())
        m_filename = name;
    if (!fileExists(m_filename))
        throw QVException("File cannot be found[" + m_filename + "]", __FILE__, __LINE__);
    DcmFileFormat file;
    OFCondition status = file.loadFile(m_filename.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
    // A dataset written alone (an event, a short settings record) can be
    // shorter than a file format's preamble; DCMTK then reports a premature
    // end while looking for it, so the file is read once more as a dataset.
    if (status.bad() && shorterThanFilePreamble(m_filename)) {
        DcmFileFormat bare;
        if (bare.loadFile(m_filename.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_dataset).good()) {
            m_dataset = bare.getAndRemoveDataset();
            m_owns = true;
            return;
        }
    }
    if (status.bad())
        throw QVException(status.text(), __FILE__, __LINE__);
    // The loaded dataset has no other owner.
    m_dataset = file.getAndRemoveDataset();
    m_owns = true;
}

void QVDicomDataset::saveFile(const TQVFilename& name)
{
    if (m_dataset == nullptr)
        throw QVDataModelException("Failed to save dataset to file[" + name + "] - no dataset", __FILE__, __LINE__);
    if (name.empty())
        throw QVDataModelException("Failed to save dataset to file[] - no file name", __FILE__, __LINE__);
    // The dataset alone (no preamble, no meta header), implicit VR little
    // endian, encoded in memory first: a failure on the way leaves the file
    // under the name as it was.
    std::string bytes;
    const OFCondition status = encodeForFile(*m_dataset, bytes);
    if (status.bad())
        throw QVDataModelException("Failed to save dataset to file[" + name + "] - " + status.text(), __FILE__,
                                   __LINE__);
    std::string error;
    if (WriteFileSafely(name, bytes, 0666, error) != FileWriteEnd::Written)
        throw QVDataModelException("Failed to save dataset to file[" + name + "] - " + error, __FILE__, __LINE__);
    if (m_filename.empty())
        m_filename = name;
}

void QVDicomDataset::clear()
{
    detach();
    if (m_dataset != nullptr)
        m_dataset->clear();
}

void QVDicomDataset::print(std::ostream& os)
{
    if (m_dataset != nullptr)
        m_dataset->print(os);
}

uint32_t QVDicomDataset::getEncodedLength()
{
    if (m_dataset == nullptr)
        return 0;
    return m_dataset->getLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
}

void QVDicomDataset::writeDatasetToStream(std::ostream& os)
{
    const uint32_t size = getEncodedLength();
    if (size == 0)
        throw QVDataModelException("Output stream size is 0", __FILE__, __LINE__);
    std::vector<char> buffer(size, 0);
    DcmOutputBufferStream out(buffer.data(), size);
    m_dataset->transferInit();
    const OFCondition status = m_dataset->write(out, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr);
    m_dataset->transferEnd();
    void* written = nullptr;
    offile_off_t length = 0;
    out.flushBuffer(written, length);
    if (status.bad() || static_cast<uint32_t>(length) != size)
        throw QVDataModelException(TQVString("Failed to encode dataset - ") + status.text(), __FILE__, __LINE__);
    os.write(buffer.data(), static_cast<std::streamsize>(size));
}

void QVDicomDataset::readDatasetFromStream(std::istream& is)
{
    is.clear();
    is.seekg(0, std::ios::end);
    const std::streamoff size = is.tellg();
    is.seekg(0, std::ios::beg);
    if (size <= 0 || !is)
        throw QVDataModelException("Input stream size is 0", __FILE__, __LINE__);

    std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
    is.read(buffer.data(), size);
    if (is.gcount() != size)
        throw QVDataModelException("Failed to read dataset from stream - short read", __FILE__, __LINE__);

    // Read into a dataset of its own first: a dataset that is cut off or
    // corrupt is refused as a whole, never taken in part.
    DcmInputBufferStream in;
    in.setBuffer(buffer.data(), size);
    in.setEos();
    DcmDataset incoming;
    incoming.transferInit();
    const OFCondition status = incoming.read(in, EXS_Unknown, EGL_noChange, kStreamMaxReadLength);
    incoming.transferEnd();
    in.releaseBuffer();
    if (status.bad())
        throw QVDataModelException(TQVString("Failed to read dataset from stream - ") + status.text(), __FILE__,
                                   __LINE__);
    // DCMTK takes a stream that ends between the items of an undefined-length
    // sequence for a complete one; the protocol's own form is checked whole.
    std::string problem;
    if (incoming.getOriginalXfer() == EXS_LittleEndianExplicit) {
        const QVStreamCheck check = QVCheckExplicitLittleEndian(std::string_view(buffer.data(), size), problem);
        if (check == QVStreamCheck::Truncated || check == QVStreamCheck::Malformed)
            throw QVDataModelException("Failed to read dataset from stream - " + problem, __FILE__, __LINE__);
    }

    if (m_dataset == nullptr) {
        m_dataset = new DcmDataset();
        m_owns = true;
    }
    detach();
    // The elements read join the current content; where a tag is already
    // there, the present element stays.
    while (incoming.card() > 0) {
        std::unique_ptr<DcmElement> element(incoming.remove(static_cast<unsigned long>(0)));
        if (element && m_dataset->insert(element.get(), OFFalse, OFFalse).good())
            element.release();
    }
}

std::unique_ptr<IQVDatasetIterator> QVDicomDataset::createIterator()
{
    // The walk hands out the nodes, which can be changed.
    detach();
    return std::make_unique<QVDicomDatasetIteratorImpl>(m_dataset);
}
