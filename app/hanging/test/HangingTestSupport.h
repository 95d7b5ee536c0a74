#pragma once
// What the hanging tests share: the test process's application (offscreen
// unless a display is asked for) with the archive's private elements and the
// program's numbered texts, records written element by element, records that
// count their deletions, and a manager form over a configuration folder of
// its own.

#include "DevodirTestSupport.h"
#include "HangingRecord.h"
#include "LayerHooks.h"
#include "QVDataDictionary.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TElPageControl.h"
#include "THangings.h"
#include "TzComboBox.h"
#include "WinGuiThread.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace hangingtest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_hanging_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
        QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
    }
    return *Application;
}

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

inline void put(IQVDataset& record, const QVTagAddress& tag, const std::string& value)
{
    QVDicomDataElement element(tag, value);
    record.insertElement(&element);
}

inline void put(IQVDataset& record, const QVTagAddress& tag, int32_t value)
{
    put(record, tag, std::to_string(value));
}

// A record that counts how many records of its kind were deleted.
class CountingRecord : public QVDicomDataset
{
public:
    explicit CountingRecord(int& deleted) : m_deleted(deleted) {}
    ~CountingRecord() override { ++m_deleted; }
    CountingRecord(const CountingRecord&) = delete;
    CountingRecord& operator=(const CountingRecord&) = delete;

private:
    int& m_deleted;
};

// A record with monitors 1 and 2 laid out by the codes, their rules given
// from viewport 1 on.
inline std::unique_ptr<QVDicomDataset> LayoutRecord(int32_t code1, const std::vector<std::string>& rules1,
                                                    int32_t code2, const std::vector<std::string>& rules2)
{
    auto record = std::make_unique<QVDicomDataset>();
    put(*record, MonitorLayoutTag(1), code1);
    put(*record, MonitorLayoutTag(2), code2);
    for (size_t m = 0; m < rules1.size(); ++m)
        put(*record, SeriesRuleTag(1, static_cast<int32_t>(m + 1)), rules1[m]);
    for (size_t m = 0; m < rules2.size(); ++m)
        put(*record, SeriesRuleTag(2, static_cast<int32_t>(m + 1)), rules2[m]);
    return record;
}

// The entries of one of the manager's lists.
inline std::vector<std::string> Entries(TzComboBox* list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->itemText(i).toStdString());
    return texts;
}

// The captions of the manager's pages.
inline std::vector<std::string> Captions(THangings& manager)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < manager.ElPageControl1->PageCount(); ++i)
        texts.push_back(manager.ElPageControl1->Pages(i)->Caption());
    return texts;
}

// A viewer table with no windows, for the forms of tests that show none.
inline const ViewerTable& NoViewers()
{
    static const ViewerTable none{};
    return none;
}

// The manager form with the program's texts, writing its settings into a
// configuration folder of its own; its apply button walks `viewers`.
struct ManagerForm
{
    explicit ManagerForm(const ViewerTable& viewers = NoViewers())
        : app(application()), configEnv("KV_CFG_PATH", config.path()), savedTexts(std::move(TextTable))
    {
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        form = std::make_unique<THangings>(nullptr, viewers);
        // The manager runs its queries and reaches the navigator through
        // the program's hooks.
        SetLayerHooks();
    }
    ~ManagerForm()
    {
        form.reset();
        TextTable = std::move(savedTexts);
    }
    ManagerForm(const ManagerForm&) = delete;
    ManagerForm& operator=(const ManagerForm&) = delete;

    TQVString zuvorIni() const { return config.file("zuvor.ini"); }

    TApplication& app;
    devodirtest::TempFolder config{"devodir-hanging"};
    devodirtest::ScopedEnv configEnv;
    std::unique_ptr<QVLanguage> savedTexts;
    std::unique_ptr<THangings> form;
};

} // namespace hangingtest
