/*
 * Gives access by address to one XML file, held in memory as a dataset. Each public call takes
 * m_lock and then runs loadOnDemand(), so one thread loads while the others wait for the finished
 * dataset. The lock ends with the call: work on the pointer from getDataset() runs outside it.
 */
#include "QVConfiguration.h"

#include "QVDataModelException.h"
#include "QVLog.h"
#include "QVSystemFactory_Win32.h"
#include "QVValueType.h"
#include "QVXMLDataElement.h"
#include "QVXMLDataset.h"
#include "TQVGuard.h"

#include <loki/Singleton.h>

QVXMLConfiguration::QVXMLConfiguration(const TQVFilename& filename)
    : BQVConfiguration(filename),
      m_lock(Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createCriticalSection())
{
}

// Defined here because the header only declares QVXMLDataset, and unique_ptr needs the complete
// type to delete it.
QVXMLConfiguration::~QVXMLConfiguration() = default;

void QVXMLConfiguration::loadOnDemand()
{
    if (m_loaded)
        return;
    // The members change only after loadFile() has returned, so a load that throws leaves no
    // half-filled dataset behind.
    auto dataset = std::make_unique<QVXMLDataset>(m_filename);
    dataset->loadFile(TQVFilename());
    m_dataset = std::move(dataset);
    m_loaded = true;
}

bool QVXMLConfiguration::read(const QVTagAddress& address, TQVString& text, int& length)
{
    QVGuard guard(m_lock.get(), false, true);
    loadOnDemand();
    const std::unique_ptr<IQVDataElement> element = m_dataset->getElement(address);
    if (!element)
        return false;
    text = element->getString();
    length = static_cast<int>(element->getLength());
    return true;
}

bool QVXMLConfiguration::write(const QVTagAddress& address, const TQVString& text, int&)
{
    QVGuard guard(m_lock.get(), false, true);
    // The load stands outside the try block: its errors reach the caller, while a failed update is
    // logged and answers false.
    loadOnDemand();
    if (address.isEmpty())
        return false;
    try {
        const QVXMLDataElement element(address, VT_STRING, text);
        m_dataset->updateElement(&element);
        return true;
    } catch (const QVDataModelException& e) {
        QV_LOG(QV_LOG_ERROR, "Failed to update xml value, reason[" << e.what() << "]");
        return false;
    }
}

IQVDataset* QVXMLConfiguration::getDataset()
{
    QVGuard guard(m_lock.get(), false, true);
    loadOnDemand();
    return m_dataset.get();
}
