#pragma once
// The debugger output: short texts meant for a developer's trace viewer.
// Nothing receives them unless a sink is installed (tests install a capture).

#include <functional>
#include <string>

using DebugOutputSink = std::function<void(const std::string& text)>;

// Sends the text to the installed sink; a null text is ignored. Calls are
// serialised, so a sink sees one text at a time.
void OutputDebugStringA(const char* text);

// Installs a sink (an empty one discards the texts) and returns the previous one.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);
