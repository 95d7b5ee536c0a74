#pragma once
// What the template tests share: the application made once per process, a
// controller form over a configuration folder of its own, and the message
// boxes recorded instead of shown.

#include "DevodirTestSupport.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace templatetest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_templates_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    return *Application;
}

struct Box
{
    std::string Text;
    std::string Caption;
    uint32_t Flags;
};

// A controller form whose configuration folder is a fresh one; the print
// window's list is absent unless a test sets TemplateListCall.
class TemplateForm : public ::testing::Test
{
protected:
    TemplateForm()
        : config("devodir-templates"), temp("devodir-templates"), runtime("devodir-templates"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        application();
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            boxes.push_back({text, caption, flags});
            return 1;
        };
        form = std::make_unique<TNEWDATAFORM>();
        form->TemplateListCall = [] { return static_cast<ITemplateList*>(nullptr); };
    }
    ~TemplateForm() override
    {
        form.reset();
        Application->MessageBoxHook = nullptr;
    }

    std::string iniPath() const { return config.path() + "/vorlagen.ini"; }
    void writeIni(const std::string& text) { devodirtest::writeFile(iniPath(), text); }

    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    std::vector<Box> boxes;
    std::unique_ptr<TNEWDATAFORM> form;
};

} // namespace templatetest
