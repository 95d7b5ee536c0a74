// ris_peer: pushes events to the viewer's event consumer, found by its name
// at a naming service or by its IOR.
//
//   ris_peer (--naming HOST:PORT --name NAME | --ior IOR)
//            (--key K (--text T | --text-file F) | [--key K] --call KEY=VALUE...)
//            [--count N] [--threads T]
//
// --call writes a study call's text form (type key 60 unless --key says
// otherwise). --count pushes the event N times in all, shared by T threads.
// Exit: 0 delivered, 1 usage or another failure, 2 name not bound,
// 3 naming service unreachable, 4 consumer unreachable or gone, 5 rejected
// (the reason printed).

#include "DevodirLink.hh"

#include <omniORB4/Naming.hh>
#include <omniORB4/omniORB.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The codes double as return values of findConsumer and pushOnce, where kDelivered only means that
// the step succeeded.
constexpr int kDelivered = 0;
constexpr int kFailed = 1;
constexpr int kNotBound = 2;
constexpr int kNamingUnreachable = 3;
constexpr int kConsumerUnreachable = 4;
constexpr int kRejected = 5;

struct Options
{
    std::string naming;
    std::string name;
    std::string ior;
    // Stays -1 when no --key is given, a value parseNumber would refuse, so 0 remains usable as a
    // real key.
    long key = -1;
    // Kept apart from the text itself because an empty text is a valid event: --text "" sets this
    // and leaves text empty.
    bool haveText = false;
    std::string text;
    std::vector<std::pair<std::string, std::string>> call;
    long count = 1;
    long threads = 1;
};

void usage(const std::string& problem)
{
    std::fprintf(stderr,
                 "ris_peer: %s\nusage: ris_peer (--naming HOST:PORT --name NAME | --ior IOR)\n"
                 "                (--key K (--text T | --text-file F) | [--key K] --call KEY=VALUE...)\n"
                 "                [--count N] [--threads T]\n",
                 problem.c_str());
}

// Accepts a whole decimal number within low to high. For "12x" strtol stops at the x, so the end
// check refuses it; a number too large for long sets errno, which is why errno is cleared first.
// The value is written even when the result is false, so callers must give up on false, as
// parseOptions does.
bool parseNumber(const std::string& text, long low, long high, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0 && value >= low && value <= high;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--call") {
            // Takes arguments up to the next one that starts with "--". With "--call A=1 B=2
            // --count 3" it collects two pairs and leaves i on B=2, so the outer loop goes on with
            // --count.
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
                const std::string pair = argv[++i];
                // Only the first equals sign splits, so A=b=c gives the key A and the value b=c.
                // An empty value is accepted, an empty key is not.
                const size_t equals = pair.find('=');
                if (equals == std::string::npos || equals == 0) {
                    usage("--call takes KEY=VALUE, not \"" + pair + "\"");
                    return false;
                }
                options.call.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
            }
            if (options.call.empty()) {
                usage("--call needs at least one KEY=VALUE");
                return false;
            }
            continue;
        }
        // Apart from --call, an option takes exactly one value, and that value is used as it
        // stands even if it begins with "--".
        if (!hasValue) {
            usage("missing value of " + option);
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--naming") {
            options.naming = value;
        } else if (option == "--name") {
            options.name = value;
        } else if (option == "--ior") {
            options.ior = value;
        } else if (option == "--key") {
            if (!parseNumber(value, 0, 65535, options.key)) {
                usage("--key takes 0 to 65535");
                return false;
            }
        } else if (option == "--text") {
            options.text = value;
            options.haveText = true;
        } else if (option == "--text-file") {
            // Binary mode and the stream buffer iterators keep line ends, blanks and zero bytes as
            // they are in the file.
            std::ifstream file(value, std::ios::binary);
            if (!file) {
                usage("cannot read " + value);
                return false;
            }
            options.text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            options.haveText = true;
        } else if (option == "--count") {
            if (!parseNumber(value, 1, 1000000, options.count)) {
                usage("--count takes 1 to 1000000");
                return false;
            }
        } else if (option == "--threads") {
            if (!parseNumber(value, 1, 256, options.threads)) {
                usage("--threads takes 1 to 256");
                return false;
            }
        } else {
            usage("unknown option " + option);
            return false;
        }
    }
    // Equal sides mean that neither way or both ways were given in full. An IOR together with only
    // one of --naming and --name passes, and findConsumer then uses the IOR alone.
    if (options.ior.empty() == (options.naming.empty() || options.name.empty())) {
        usage("give either --naming and --name, or --ior");
        return false;
    }
    // The same test again: both sides true means a text and a call, both false means neither. When
    // --text and --text-file are both given, the later one replaces the earlier.
    if (options.haveText == !options.call.empty()) {
        usage("give either --text, --text-file or --call");
        return false;
    }
    if (options.haveText && options.key < 0) {
        usage("--text needs --key");
        return false;
    }
    return true;
}

// Writes the length in bytes, a blank, the text and a closing blank: "AB" becomes "2 AB ", and an
// empty text becomes a 0 followed by two blanks.
void appendSized(std::string& out, const std::string& text)
{
    out += std::to_string(text.size()) + " " + text + " ";
}

// The study call's text form: the event header (key, category 1, an empty
// name, time 0, status 0), then the number of pairs and each key and value
// as sized texts.
std::string studyCallText(long key, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // For key 60 and the single pair A=1 the result is "60 1 0  0 0 1 1 A 1 1 ". The double blank
    // belongs to the empty name and must stay, since the sized form writes both separators.
    std::string text = std::to_string(key) + " 1 ";
    appendSized(text, "");
    text += "0 0 " + std::to_string(pairs.size()) + " ";
    for (const auto& [name, value] : pairs) {
        appendSized(text, name);
        appendSized(text, value);
    }
    return text;
}

// Turns "a.b/c" into two components: id a with kind b, then id c with an empty kind. Only the
// first dot splits a component, so "a.b.c" has the kind "b.c". There is no escape for a slash or a
// dot within a name.
CosNaming::Name nameOf(const std::string& text)
{
    CosNaming::Name name;
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        const std::string component = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const size_t dot = component.find('.');
        const CORBA::ULong index = name.length();
        name.length(index + 1);
        // Each member owns and frees the copy that string_dup makes; the temporary strings are
        // gone at the end of the statement. Without a dot, substr takes the whole component as the
        // id.
        name[index].id = CORBA::string_dup(component.substr(0, dot).c_str());
        name[index].kind = CORBA::string_dup(dot == std::string::npos ? "" : component.substr(dot + 1).c_str());
        if (slash == std::string::npos)
            return name;
        start = slash + 1;
    }
}

// The consumer's reference, or an exit code.
int findConsumer(CORBA::ORB_ptr orb, const Options& options, DevodirLink::EventConsumer_var& consumer)
{
    try {
        CORBA::Object_var object;
        if (!options.ior.empty()) {
            object = orb->string_to_object(options.ior.c_str());
        } else {
            const std::string location = "corbaloc::" + options.naming + "/NameService";
            CORBA::Object_var rootObject = orb->string_to_object(location.c_str());
            // Limits calls through this reference to two seconds. The narrowed reference below is
            // set again, because the limit belongs to a reference and resolve goes through that
            // one.
            omniORB::setClientCallTimeout(rootObject, 2000);
            CosNaming::NamingContext_var root = CosNaming::NamingContext::_unchecked_narrow(rootObject);
            omniORB::setClientCallTimeout(root, 2000);
            object = root->resolve(nameOf(options.name));
        }
        // An unchecked narrow makes no remote call to confirm the type. A consumer that is down
        // therefore shows up in pushOnce as kConsumerUnreachable, not here as a naming failure.
        consumer = DevodirLink::EventConsumer::_unchecked_narrow(object);
        if (CORBA::is_nil(consumer)) {
            std::fprintf(stderr, "ris_peer: the reference is nil\n");
            return kFailed;
        }
        return kDelivered;
    } catch (const CosNaming::NamingContext::NotFound&) {
        std::fprintf(stderr, "ris_peer: \"%s\" is not bound\n", options.name.c_str());
        return kNotBound;
    } catch (const CORBA::BAD_PARAM&) {
        // BAD_PARAM is itself a system exception, so it must be caught before the general handler,
        // which would report a malformed reference as an unreachable naming service.
        std::fprintf(stderr, "ris_peer: not a usable reference or address\n");
        return kFailed;
    } catch (const CORBA::SystemException& e) {
        std::fprintf(stderr, "ris_peer: naming service unreachable: %s\n", e._name());
        return kNamingUnreachable;
    } catch (const CORBA::Exception& e) {
        // Reached by the naming service's other user exceptions, such as CannotProceed or
        // InvalidName.
        std::fprintf(stderr, "ris_peer: naming service failed: %s\n", e._name());
        return kNamingUnreachable;
    }
}

// Turns the outcome of one push into an exit code. It runs on worker threads too, where an
// exception leaving the thread's function would end the whole program. The text is only read, so
// the threads can share one string, but it must outlive the call.
int pushOnce(DevodirLink::EventConsumer_ptr consumer, CORBA::UShort key, const std::string& text)
{
    // The sequence borrows the bytes; they go out as they are.
    DevodirLink::EventText octets(CORBA::ULong(text.size()), CORBA::ULong(text.size()),
                                  reinterpret_cast<CORBA::Octet*>(const_cast<char*>(text.data())), false);
    try {
        consumer->push(key, octets);
        return kDelivered;
    } catch (const DevodirLink::Rejected& e) {
        std::printf("rejected: %s\n", static_cast<const char*>(e.reason));
        std::fflush(stdout);
        return kRejected;
    } catch (const CORBA::OBJECT_NOT_EXIST& e) {
        // This handler and the next two name kinds of SystemException and have to stand before the
        // general one, or their exit code 4 would become 1.
        std::fprintf(stderr, "ris_peer: the consumer is gone: %s\n", e._name());
        return kConsumerUnreachable;
    } catch (const CORBA::TRANSIENT& e) {
        std::fprintf(stderr, "ris_peer: the consumer is unreachable: %s\n", e._name());
        return kConsumerUnreachable;
    } catch (const CORBA::COMM_FAILURE& e) {
        std::fprintf(stderr, "ris_peer: the connection to the consumer failed: %s\n", e._name());
        return kConsumerUnreachable;
    } catch (const CORBA::SystemException& e) {
        std::fprintf(stderr, "ris_peer: the call failed: %s\n", e._name());
        return kFailed;
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return kFailed;
    // The default applies only to --call, since parseOptions refuses a text without a key.
    const long key = options.key >= 0 ? options.key : 60;
    const std::string text = options.haveText ? options.text : studyCallText(key, options.call);

    // The ORB gets an empty argument list, so it never sees this program's own options. Its
    // settings come from the pairs below, which end with a null pair; the connect limit is in
    // milliseconds.
    int orbArgc = 0;
    char* orbArgv[] = {nullptr};
    const char* orbOptions[][2] = {{"clientConnectTimeOutPeriod", "2000"}, {nullptr, nullptr}};
    CORBA::ORB_var orb;
    try {
        orb = CORBA::ORB_init(orbArgc, orbArgv, "omniORB4", orbOptions);
    } catch (const CORBA::Exception& e) {
        std::fprintf(stderr, "ris_peer: the ORB failed: %s\n", e._name());
        return kFailed;
    }
    DevodirLink::EventConsumer_var consumer;
    int result = findConsumer(orb, options, consumer);
    if (result == kDelivered) {
        // Hands out push numbers. With a count of 3 and two threads, the numbers 0, 1 and 2 are
        // pushed, and each thread stops on the first number it draws that is 3 or more.
        std::atomic<long> next{0};
        std::mutex firstMutex;
        // Holds the first failure recorded. A failure does not stop the remaining pushes; later
        // ones are still printed but do not change the exit code.
        int first = kDelivered;
        auto work = [&] {
            while (next.fetch_add(1) < options.count) {
                // The cast loses nothing, because parseOptions limits the key to 65535.
                const int one = pushOnce(consumer, CORBA::UShort(key), text);
                if (one != kDelivered) {
                    const std::lock_guard<std::mutex> lock(firstMutex);
                    if (first == kDelivered)
                        first = one;
                }
            }
        };
        std::vector<std::thread> threads;
        // Starts at 1 because the main thread does a share itself: --threads 1 creates no further
        // thread.
        for (long i = 1; i < options.threads; ++i)
            threads.emplace_back(work);
        work();
        // All threads must have ended before first is read without the lock, and before the locals
        // that work captures by reference go away.
        for (std::thread& thread : threads)
            thread.join();
        result = first;
    }
    // A failing shutdown is swallowed so that the exit code still tells how the pushes went.
    try {
        orb->destroy();
    } catch (const CORBA::Exception&) {
    }
    return result;
}
