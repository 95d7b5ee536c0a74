// Push round trips through the event link: the benchmark's client pushes
// texts of 1 KiB and 64 KiB over the loopback to the library's consumer,
// whose callback copies the text. The library runs in a child forked before
// any ORB exists: omniORB would short-cut a call to a consumer of its own
// process without touching the loopback. The benchmark starts its own
// naming service.

#include "CorbaChildProcess.h"
#include "DevodirLink.hh"
#include "NamingServicePeer.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <omniORB4/Naming.hh>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using TCallback = void (*)(int16_t, const char*);
using TInit = int32_t (*)(const char*, TCallback, TCallback);

std::string lastText;

void copyText(int16_t, const char* text)
{
    lastText.assign(text);
}

// The consumer's side: loads the library, starts the link, reports the
// result on `report` and serves until `quit` ends.
[[noreturn]] void serveInChild(const std::filesystem::path& library, int report, int quit)
{
    int8_t result = -100;
    if (void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (const auto initCorba = reinterpret_cast<TInit>(dlsym(module, "initCorba")))
            result = int8_t(initCorba("CORBA", copyText, nullptr));
    }
    if (::write(report, &result, 1) != 1)
        std::_Exit(1);
    char byte = 0;
    while (::read(quit, &byte, 1) > 0) {
    }
    std::_Exit(0);
}

// The naming service, the program folder and the bound consumer, made once.
struct Link
{
    std::filesystem::path folder;
    std::unique_ptr<corbatest::NamingServicePeer> naming;
    pid_t child = -1;
    int quit = -1;
    CORBA::ORB_var orb;
    DevodirLink::EventConsumer_var consumer;

    Link()
    {
        folder = std::filesystem::temp_directory_path() / ("corba-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "program");
        naming = std::make_unique<corbatest::NamingServicePeer>((folder / "naming").string());
        naming->start();
        for (const std::string& variable : corbatest::orbEnvironment(folder.string())) {
            const size_t equals = variable.find('=');
            ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
        std::filesystem::copy_file(QV_CORBA_LIBRARY, folder / "program/libqv_corba.so");
        std::ofstream(folder / "program/CORBA.xml")
            << "<CORBA><EventLink><Host>127.0.0.1</Host><Port>" << naming->port()
            << "</Port><Name>DevodirEvents</Name></EventLink></CORBA>\n";
        int report[2];
        int quitPipe[2];
        if (::pipe(report) != 0 || ::pipe(quitPipe) != 0)
            throw std::runtime_error("pipe failed");
        child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            ::close(quitPipe[1]);
            serveInChild(folder / "program/libqv_corba.so", report[1], quitPipe[0]);
        }
        ::close(report[1]);
        ::close(quitPipe[0]);
        quit = quitPipe[1];
        int8_t result = -100;
        const bool reported = ::read(report[0], &result, 1) == 1;
        ::close(report[0]);
        if (!reported || result != 0)
            throw std::runtime_error("the event link did not start");
        int argc = 0;
        char* argv[] = {nullptr};
        orb = CORBA::ORB_init(argc, argv);
        const std::string location = "corbaloc::" + naming->address() + "/NameService";
        CORBA::Object_var rootObject = orb->string_to_object(location.c_str());
        CosNaming::NamingContext_var root = CosNaming::NamingContext::_narrow(rootObject);
        CosNaming::Name name;
        name.length(1);
        name[0].id = CORBA::string_dup("DevodirEvents");
        CORBA::Object_var object = root->resolve(name);
        consumer = DevodirLink::EventConsumer::_narrow(object);
    }
    ~Link()
    {
        if (quit >= 0)
            ::close(quit);
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        naming.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Link& link()
{
    static Link theLink;
    return theLink;
}

void BM_PushRoundTrip(benchmark::State& state)
{
    Link& l = link();
    std::string text(size_t(state.range(0)), 'e');
    DevodirLink::EventText octets(CORBA::ULong(text.size()), CORBA::ULong(text.size()),
                                  reinterpret_cast<CORBA::Octet*>(text.data()), false);
    // Each push returns once the consumer's callback has copied the text.
    for (auto _ : state)
        l.consumer->push(60, octets);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PushRoundTrip)->Arg(1024)->Arg(64 * 1024)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
