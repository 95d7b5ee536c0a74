/*
 * Converts text between TQVString and XMLCh and reads node values through that conversion. Both
 * converters answer an empty string when transcoding throws, so a caller cannot tell a failure
 * from empty text. The transcoders need a started Xerces-C platform, so QVXMLEnsurePlatform must
 * run first.
 */
#include "QVXMLDatasetText.h"

#include "Cp1252.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

#include <mutex>

XERCES_CPP_NAMESPACE_USE

QVXMLString QVToXML(const TQVString& text)
{
    if (text.empty())
        return QVXMLString();
    // A lone byte FC is not valid UTF-8, so it is read as Windows-1252 and becomes C3 BC before
    // transcoding.
    const std::string utf8 = IsValidUtf8(text) ? std::string(text) : std::string(Cp1252ToUtf8(text));
    try {
        TranscodeFromStr transcoded(reinterpret_cast<const XMLByte*>(utf8.data()), utf8.size(), "UTF-8");
        return QVXMLString(transcoded.str(), transcoded.length());
    } catch (...) {
        return QVXMLString();
    }
}

TQVString QVFromXML(const XMLCh* text)
{
    if (text == nullptr || *text == 0)
        return TQVString();
    try {
        TranscodeToStr transcoded(text, "UTF-8");
        return TQVString(reinterpret_cast<const char*>(transcoded.str()), transcoded.length());
    } catch (...) {
        return TQVString();
    }
}

void QVXMLEnsurePlatform()
{
    static std::once_flag once;
    std::call_once(once, [] { XMLPlatformUtils::Initialize(); });
}

TQVString QVXMLNodeValue(const DOMNode* node)
{
    if (node == nullptr)
        return TQVString();
    TQVString value;
    if (node->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
        value = QVFromXML(static_cast<const DOMAttr*>(node)->getValue());
    } else {
        // Only the first child counts: <a>x<b/>y</a> gives "x", and <a><b/>y</a> gives "".
        const DOMNode* first = node->getFirstChild();
        if (first == nullptr ||
            (first->getNodeType() != DOMNode::TEXT_NODE && first->getNodeType() != DOMNode::CDATA_SECTION_NODE))
            return TQVString();
        value = QVFromXML(first->getNodeValue());
    }
    value.trim(" \t\r\n");
    return value;
}
