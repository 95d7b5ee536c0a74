#pragma once
// Text between the program (UTF-8 TQVString) and Xerces-C (16-bit XMLCh),
// always through an explicit UTF-8 transcoder, never through the process
// locale. And the one-time start of the Xerces-C platform.

#include "TQVString.h"

#include <xercesc/util/XercesDefs.hpp>

#include <string>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

using QVXMLString = std::basic_string<XMLCh>;

// UTF-8 to XMLCh. Text that is not valid UTF-8 is taken as Windows-1252 (the
// code page of files and media written on Windows).
QVXMLString QVToXML(const TQVString& text);
// XMLCh to UTF-8; "" for null.
TQVString QVFromXML(const XMLCh* text);

// Starts the Xerces-C platform once per process (and keeps it up until the
// process ends). Safe to call from any thread, any number of times.
void QVXMLEnsurePlatform();

// The value of a node: the text of its first child when that is text (for an
// attribute, its value), trimmed of blanks, tabs, CR and LF; otherwise "".
TQVString QVXMLNodeValue(const XERCES_CPP_NAMESPACE::DOMNode* node);
