#pragma once
// What the transfer tests share: the application object (offscreen), a
// controller form whose hub feeds the transfer monitor's rows, the monitor as
// frmMoveMonitor, the DCMTK tools of [Dicom] at their built-in values, a
// work folder for job files and scripts, and waits that serve what job
// threads send to the GUI thread.

#include "DevodirTestSupport.h"
#include "QVDataDictionary.h"
#include "QVLanguage.h"
#include "QVSingleMoveHandler.h"
#include "SettingsGlobals.h"
#include "SettingsLinuxForms.h"
#include "StartupToolForms.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TMoveMonitor.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace transfertest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_transfer_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv); // lives until the process ends, as the program's does
        AttachGuiThread();
        // The archive's private elements of the node rows.
        QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
    }
    return *Application;
}

// Runs the GUI thread's sent work and events until `done` holds (true) or
// the limit has passed (false).
inline bool ServeUntil(const std::function<bool()>& done,
                       std::chrono::seconds limit = devodirtest::WaitBound)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        ServeSentMessages();
        QCoreApplication::processEvents();
        ::usleep(1000);
    }
    return true;
}

// Keeps a global's value for the extent of a test.
template <class T>
class ScopedValue
{
public:
    ScopedValue(T& global, T value) : m_global(global), m_saved(global) { m_global = std::move(value); }
    ~ScopedValue() { m_global = m_saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_global;
    T m_saved;
};

// The texts of a monitor row: patient|study|progress|destination|status.
inline std::string RowText(TElTreeItem* row)
{
    std::string text = row->Text();
    for (size_t i = 0; i < 4; ++i)
        text += "|" + row->ColumnText(i);
    return text;
}

class TransferJobs : public ::testing::Test
{
protected:
    TransferJobs()
        : work("devodir-transfer"), runtime("devodir-transfer-run"), tempEnv("TMPDIR", work.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path()), storeTool(StoreTool, DefaultDicomToolSetting("StoreTool")),
          storeParams(StoreParams, DefaultDicomToolSetting("StoreParams")),
          moveTool(MoveTool, DefaultDicomToolSetting("MoveTool")),
          moveParams(MoveParams, DefaultDicomToolSetting("MoveParams"))
    {
        application();
        form = std::make_unique<TNEWDATAFORM>();
        monitor = std::make_unique<TMoveMonitor>(nullptr);
        // The tests drive the starter themselves.
        monitor->ThreadStarter->SetEnabled(false);
        savedMonitor = frmMoveMonitor;
        frmMoveMonitor = monitor.get();
    }
    ~TransferJobs() override
    {
        // Jobs go before the monitor and the form they report to; a tool
        // still waiting for the test is ended.
        for (auto& entry : MoveJobTable) {
            if (entry.second)
                entry.second->Cancel();
            entry.second.reset();
        }
        MoveJobTable.clear();
        frmMoveMonitor = savedMonitor;
        monitor.reset();
        form.reset();
    }

    // A monitor job entered into the table under its number.
    QVSingleMoveHandler* Enter(int32_t number, const TQVString& jobFile, const TQVString& patient = "PATIENT^ONE",
                               int32_t port = 104, const TQVString& destination = "")
    {
        auto job = std::make_unique<QVSingleMoveHandler>("127.0.0.1", port, "IODSERVER", "DEVODIR", destination,
                                                         jobFile, number, patient, "Serie Nr: 3", false, "");
        QVSingleMoveHandler* raw = job.get();
        MoveJobTable[number] = std::move(job);
        return raw;
    }

    // A file in the work folder with the given text.
    std::string File(const std::string& name, const std::string& text = "")
    {
        const std::string path = work.file(name);
        devodirtest::writeFile(path, text);
        return path;
    }

    // An executable shell script in the work folder.
    std::string Script(const std::string& name, const std::string& body)
    {
        const std::string path = File(name, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0700);
        return path;
    }

    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int32_t i = 0; i < monitor->ElTree1->Items().RootCount(); ++i)
            rows.push_back(RowText(monitor->ElTree1->Items().RootItem(i)));
        return rows;
    }

    TElTreeItem* Row(int32_t i) { return monitor->ElTree1->Items().RootItem(i); }

    // The jobs of the table: "number|patient", with "|study" when asked.
    static std::vector<std::string> JobTexts(bool withStudy)
    {
        std::vector<std::string> jobs;
        for (const auto& [number, job] : MoveJobTable) {
            if (job)
                jobs.push_back(std::to_string(number) + "|" + std::string(job->GetRecord().GetPatient()) +
                               (withStudy ? "|" + std::string(job->GetRecord().GetStudy()) : std::string()));
        }
        return jobs;
    }

    // Resumes the job and serves its reports until it has ended.
    void RunToEnd(QVSingleMoveHandler* job, std::chrono::seconds limit = devodirtest::WaitBound)
    {
        job->Resume();
        ASSERT_TRUE(ServeUntil([job] { return job->Finished(); }, limit))
            << "the job did not end within " << limit.count() << " s; its row: "
            << (Rows().empty() ? std::string("(none)") : Rows()[0]);
        job->WaitFor();
    }

    devodirtest::TempFolder work;
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    ScopedValue<TQVString> storeTool;
    ScopedValue<TQVString> storeParams;
    ScopedValue<TQVString> moveTool;
    ScopedValue<TQVString> moveParams;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TMoveMonitor> monitor;
    TMoveMonitor* savedMonitor = nullptr;
};

// A file's SOP Instance UID and the bytes of its pixel data.
inline std::pair<std::string, std::string> InstanceAndPixels(const std::string& path)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(path.c_str()).good()) << path;
    OFString uid;
    file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid);
    const Uint8* pixels = nullptr;
    unsigned long length = 0;
    file.getDataset()->findAndGetUint8Array(DCM_PixelData, pixels, &length);
    return {uid.c_str(), pixels != nullptr ? std::string(reinterpret_cast<const char*>(pixels), length) : ""};
}

inline bool FileGone(const std::string& path)
{
    return ::access(path.c_str(), F_OK) != 0;
}

} // namespace transfertest
