#pragma once
// Opening a tree item from a list or a call: what the load handler throws is
// logged with the handler's name and the opening ends normally.

#include "QVException.h"
#include "QVLog.h"

#include <exception>

template <class Load>
void RunGuardedImageLoad(Load&& load)
{
    try {
        load();
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "ImageLoadHandler qv exception: " << e.what());
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "ImageLoadHandler bo exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "ImageLoadHandler unknown exception");
    }
}
