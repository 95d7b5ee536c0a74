#pragma once
// What the printer tests share: paper printers listed by the test and DICOM
// printer records made from a few fields.

#include "IQVDataset.h"
#include "PaperPrinterSource.h"
#include "QVDataDictionary.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"

#include "DevodirTestSupport.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace printtest {

// Paper printers as a test lists them; the test may change the list later.
class ListedPrinters final : public PaperPrinterSource
{
public:
    explicit ListedPrinters(std::shared_ptr<std::vector<TQVString>> names) : m_names(std::move(names)) {}
    std::vector<TQVString> Names() override { return *m_names; }

private:
    std::shared_ptr<std::vector<TQVString>> m_names;
};

struct PrinterRecord
{
    std::string number = "0";
    std::string name = "Laser";
    std::array<std::string, 4> sizes{"400", "560", "560", "400"};
    std::string film = "14INX17IN";
    std::string remark = "Film";
    // Further elements of group 9913 by element number.
    std::map<uint16_t, std::string> more;
};

// The private dictionary that names the records' elements, loaded once.
inline void LoadPrinterDictionary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
    });
}

inline std::unique_ptr<IQVDataset> MakePrinterRecord(const PrinterRecord& r)
{
    auto dataset = std::make_unique<QVDicomDataset>();
    const auto put = [&](uint16_t element, const std::string& value) {
        const QVDicomDataElement created(QVTagAddress(0x9913, element, 0), value);
        dataset->insertElement(&created);
    };
    for (uint16_t element = 0x1001; element <= 0x101E; ++element)
        put(element, "");
    put(0x1001, r.number);
    put(0x1002, r.name);
    for (uint16_t i = 0; i < 4; ++i)
        put(static_cast<uint16_t>(0x101A + i), r.sizes[i]);
    put(0x1010, r.film);
    put(0x101E, r.remark);
    for (const auto& [element, value] : r.more)
        put(element, value);
    return dataset;
}

} // namespace printtest
