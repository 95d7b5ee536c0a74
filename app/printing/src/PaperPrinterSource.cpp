#include "PaperPrinterSource.h"

#include <QPrinterInfo>

namespace {

class SystemPrinterSource final : public PaperPrinterSource
{
public:
    std::vector<TQVString> Names() override
    {
        std::vector<TQVString> names;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            names.push_back(name.toStdString());
        return names;
    }
};

} // namespace

std::unique_ptr<PaperPrinterSource> MakeSystemPrinterSource()
{
    return std::make_unique<SystemPrinterSource>();
}
