#pragma once
// The three-handler error wrap of the application's operations: the body runs;
// an exception of the QVException family, then a class-library exception (or
// any other std::exception), then anything else is caught and logged at ERROR,
// and the caller goes on normally.
//
//   GuardedCall("Tack", [&] { ini.WriteInteger("ViewerSettings", "HideTopMenu", 1); });
//
// logs "Tack qv exception: " + what(), "Tack bo exception: " + Message or
// "Tack unknown exception". Operations that use one wording for the first two
// clauses pass their three texts with GuardTexts.

#include "QVException.h"
#include "QVLog.h"
#include "TQVString.h"
#include "VclException.h"

#include <exception>
#include <utility>

struct GuardTexts
{
    TQVString qvPrefix;      // followed by the QVException's what() text
    TQVString boPrefix;      // followed by the class-library exception's message
    TQVString unknownText;   // logged alone

    // "<name> qv exception: ", "<name> bo exception: ", "<name> unknown exception".
    static GuardTexts Standard(const TQVString& name)
    {
        return {name + " qv exception: ", name + " bo exception: ", name + " unknown exception"};
    }
};

// Runs body inside the three handlers; true when it ended without an exception.
template <class Body>
bool GuardedCall(const GuardTexts& texts, Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, texts.qvPrefix << e.what());
    } catch (const Exception& e) {
        QV_LOG(QV_LOG_ERROR, texts.boPrefix << e.Message);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, texts.boPrefix << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, texts.unknownText);
    }
    return false;
}

template <class Body>
bool GuardedCall(const TQVString& operationName, Body&& body)
{
    return GuardedCall(GuardTexts::Standard(operationName), std::forward<Body>(body));
}
