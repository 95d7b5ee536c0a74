// zaz_server --root DIR [--config DIR] [--db FILE] [--control-port N]
//            [--data-port N] [--versions TEXT]
// Listens on 127.0.0.1 (port 0: a free one), prints
// "ZAZ ready control=<port> data=<port>", answers the test commands of its
// standard input and ends on SIGTERM or at the end of its standard input.
//
// Commands, one a line, each answered by one line "ok ..." or "error ...":
//   clients                                  "ok 1:paired 2:waiting ..."
//   message CLIENT|* KIND UID TEXT DETAILS   tab-separated; a class 23 frame
//   raw CLIENT VERSION CLASS HEX1 HEX2       a frame of these blocks ("-": empty)
//   bytes CLIENT HEX                         these bytes as they are
//   greeting HEX                             the next control handshake's answer
//   drop CLIENT|* control|data|both          closes the connections
//   hold on|off                              IOD_STOP waits until "hold off"
//   hold greeting on|off                     control handshakes are journalled but not answered
//                                            until "hold greeting off"
//   hold files on [PREFIX]|off               file requests (starting with PREFIX) get no answer
//   cut files on [PREFIX]|off                their answers stop halfway; the data connection stays
//                                            open and carries nothing more
//   cut next BYTES stall|close               the next file answer stops after BYTES of the file;
//                                            its data connection stays open and silent, or closes
//   listen off|on                            stops or resumes taking connections
//   rows FILE...                             the rows of the next query answer
//   versions TEXT                            the class 24 answer from now on
//   offline UID DISC STATUS                  the study is archived on that disc
//   online UID                               back online; a class 23 message to every client

#include "ZazDatasets.h"
#include "ZazServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

int usage(const std::string& problem)
{
    std::cerr << "zaz_server: " << problem << "\n"
              << "usage: zaz_server --root DIR [--config DIR] [--db FILE] [--control-port N] [--data-port N] "
                 "[--versions TEXT]\n";
    return 2;
}

bool parsePort(const std::string& text, uint16_t& port)
{
    try {
        size_t used = 0;
        const unsigned long value = std::stoul(text, &used);
        if (used != text.size() || value > 65535)
            return false;
        port = uint16_t(value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    zaz::ZazServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            return usage("missing value after " + flag);
        const std::string value = argv[++i];
        if (flag == "--root")
            options.root = value;
        else if (flag == "--config")
            options.configDir = value;
        else if (flag == "--db")
            options.database = value;
        else if (flag == "--control-port" || flag == "--data-port") {
            if (!parsePort(value, flag == "--control-port" ? options.controlPort : options.dataPort))
                return usage("bad port " + value);
        } else if (flag == "--versions")
            options.versions = value;
        else
            return usage("unknown option " + flag);
    }
    if (options.root.empty())
        return usage("--root is required");
    if (options.database.empty())
        options.database = (options.root / "zaz.db").string();

    // The private elements take their VRs from the dictionary beside the binary.
    std::error_code ec;
    const auto dictionary = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "private.dic";
    if (ec || !zaz::LoadPrivateDictionary(dictionary.string()))
        std::cerr << "zaz_server: cannot load " << dictionary.string() << "\n";

    // SIGTERM arrives through a descriptor; SIGPIPE is never wanted.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);

    try {
        zaz::ZazServer server(options);
        server.start();
        std::cout << "ZAZ ready control=" << server.controlPort() << " data=" << server.dataPort() << std::endl;

        std::string pending;
        bool running = true;
        while (running) {
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents & POLLIN)
                break;
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0) {
                    running = false;
                } else {
                    pending.append(buffer, size_t(n));
                }
                size_t end = 0;
                while ((end = pending.find('\n')) != std::string::npos) {
                    const std::string line = pending.substr(0, end);
                    pending.erase(0, end + 1);
                    if (!line.empty())
                        std::cout << server.command(line) << std::endl;
                }
            }
        }
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "zaz_server: " << error.what() << "\n";
        return 1;
    }
    ::close(signalFd);
    return 0;
}
