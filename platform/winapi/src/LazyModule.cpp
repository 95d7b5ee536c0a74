#include "LazyModule.h"

#include "QVEnvironment.h"
#include "QVLog.h"

#include <dlfcn.h>

#include <clocale>
#include <string>
#include <utility>

namespace {

// The process locale (all categories) as setlocale names it.
std::string processLocale()
{
    const char* current = std::setlocale(LC_ALL, nullptr);
    return current != nullptr ? current : "";
}

} // namespace

LazyModule::LazyModule(TQVString what, TQVString fileName, TQVString entry)
    : m_what(std::move(what)), m_fileName(std::move(fileName)), m_entryName(std::move(entry))
{
}

void LazyModule::setPath(const TQVString& path)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_handle != nullptr)
        return;
    m_path = path;
    m_tried = false;
}

void* LazyModule::entry()
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_tried)
        return m_entry;
    m_tried = true;
    if (m_path.empty()) {
        m_path = GetExeDir();
        if (!m_path.empty() && m_path.back() != '/')
            m_path += '/';
        m_path += m_fileName;
    }
    const std::string before = processLocale();
    ::dlerror();
    m_handle = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* const error = m_handle == nullptr ? ::dlerror() : nullptr;
    const std::string loadError = error != nullptr ? error : "?";
    // Written back only when the load changed it: setting the locale races
    // with the conversions other threads may be running.
    if (!before.empty() && processLocale() != before)
        std::setlocale(LC_ALL, before.c_str());
    const bool opened = m_handle != nullptr;
    if (opened)
        m_entry = ::dlsym(m_handle, m_entryName.c_str());
    void* const found = m_entry;
    const TQVString path = m_path;
    // The log takes a lock of its own: it is written once this one is let go.
    guard.unlock();
    if (!opened)
        QV_LOG(QV_LOG_ERROR, "Cannot load the " << m_what << " " << path << ": " << loadError);
    else if (found == nullptr)
        QV_LOG(QV_LOG_ERROR, "The " << m_what << " " << path << " has no entry " << m_entryName);
    return found;
}

bool LazyModule::loaded() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_handle != nullptr;
}
