// The cloud test service itself, spoken to with libcurl: its credentials,
// its checks of an upload's account and its limit on an upload's size.

#include "CloudTestServer.h"
#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using devodirtest::TempFolder;

const char* const kUser = "devodir";
// The case of the letters matters to the tests: "geheim-123" and "Devodir" must be refused, and
// the log check searches for "Geheim", so a new password needs a new search text there.
const char* const kPassword = "Geheim-123";

struct Reply
{
    // Kept apart from the HTTP status so a failed check can show what libcurl reported; a status
    // left at 0 means no HTTP answer came.
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// libcurl may deliver one body in several pieces, so each is appended. Returning anything but the
// full piece size would make the transfer fail.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Successive calls continue at the descriptor's own offset, and read's 0 at the end of the file
// ends the upload. A -1 must be turned into the abort code, because cast to size_t it would look
// like a huge byte count.
size_t readFromFile(char* buffer, size_t size, size_t count, void* user)
{
    const ssize_t n = ::read(*static_cast<int*>(user), buffer, size * count);
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// A request with basic credentials; a POST sends the file (chunked when asked).
Reply request(const std::string& url, const char* user, const char* password, const std::string& bodyFile = {},
              bool chunked = false)
{
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // An empty proxy text also overrides proxy environment variables, so the requests go straight
    // to the loopback address.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A null user sends no credentials at all, which differs from a known user with an empty
    // password.
    if (user) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, user);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    int fd = -1;
    curl_slist* headers = nullptr;
    // The file's path decides the method: no path leaves a GET, while the path of an empty file
    // gives a POST without content.
    if (!bodyFile.empty()) {
        fd = ::open(bodyFile.c_str(), O_RDONLY | O_CLOEXEC);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFromFile);
        // libcurl keeps this address and not the number, so fd has to stay in scope until the
        // transfer is over.
        curl_easy_setopt(curl, CURLOPT_READDATA, &fd);
        // Chunked sending declares no length, so the receiver learns the size only by counting;
        // the other branch announces it before the first byte.
        if (chunked) {
            headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        } else {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             curl_off_t(std::filesystem::file_size(bodyFile)));
        }
    }
    reply.code = curl_easy_perform(curl);
    // Read whatever the transfer's result was: a service that refuses early may stop taking the
    // body, and its status still counts.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The handle only refers to the header list, so it may be freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (fd >= 0)
        ::close(fd);
    return reply;
}

class CloudServerTest : public ::testing::Test
{
protected:
    // An account with a mapping, made through the service's own requests.
    std::pair<std::string, std::string> accountWithMapping()
    {
        // Both requests are to be POSTs without content, and request() sends a POST only when it
        // is given a file.
        const std::string empty = folder.path() + "/empty";
        devodirtest::writeFile(empty, "");
        const Reply account = request(server.url("/account?email=a%40b.de&puk=X&creator=0"), kUser, kPassword, empty);
        const Reply mapping = request(server.url("/mapping?key=K" + account.body + "&account=" + account.body), kUser,
                                      kPassword, empty);
        // EXPECT and not ASSERT, since gtest's fatal checks cannot be used in a function that
        // returns a value.
        EXPECT_EQ(account.status, 200);
        EXPECT_EQ(mapping.status, 200);
        return {account.body, mapping.body};
    }

    // The files in the store besides the database.
    std::vector<std::string> storedFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(server.storeFolder()))
            if (entry.is_regular_file())
                files.push_back(entry.path().string());
        return files;
    }

    // Must stay declared before the server: its path is needed to build the server, and in reverse
    // order of destruction it goes only after the server has been stopped.
    TempFolder folder{"cloud-server"};
    cloudtest::CloudTestServer server{folder.path(), kUser, kPassword};
};

TEST_F(CloudServerTest, EveryRequestNeedsTheCredentials)
{
    EXPECT_EQ(request(server.url("/hello"), kUser, kPassword).body, "ok");
    // Wrong case in the password, wrong case in the name, no credentials, and the right name with
    // an empty password.
    for (const auto& [user, password] : {std::pair<const char*, const char*>{kUser, "geheim-123"},
                                         {"Devodir", kPassword}, {nullptr, nullptr}, {kUser, ""}}) {
        const Reply reply = request(server.url("/hello"), user, password);
        EXPECT_EQ(reply.status, 401) << (user ? user : "(none)");
        EXPECT_NE(reply.body, "ok");
    }
    EXPECT_EQ(request(server.url("/account?name=x"), kUser, "falsch").status, 401);
    // Neither the password nor query values reach the request log.
    for (const std::string& line : server.requests()) {
        EXPECT_EQ(line.find("Geheim"), std::string::npos) << line;
        EXPECT_EQ(line.find("name="), std::string::npos) << line;
    }
}

TEST_F(CloudServerTest, UploadWithoutANumericAccountOrMappingIsRefused)
{
    const auto [account, mapping] = accountWithMapping();
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    // Letters, digits followed by letters, a negative number, an empty value, no account at all,
    // and a mapping that is no number. "12abc" catches a parser that stops quietly after the 12.
    for (const std::string& query : std::vector<std::string>{"account=abc&mapping=" + mapping, "account=12abc&mapping=" + mapping,
                                    "account=-1&mapping=" + mapping, "account=&mapping=" + mapping,
                                    "mapping=" + mapping, "account=" + account + "&mapping=x"}) {
        const Reply reply = request(server.url("/file?" + query + "&name=a.dcm"), kUser, kPassword, ct);
        EXPECT_EQ(reply.status, 400) << query;
    }
    EXPECT_EQ(server.query("SELECT COUNT(*) FROM Files"), "0");
    // The same upload with both real ids goes through, which shows that the ids caused the
    // refusals. The table was empty before, so the query's single row is this upload's.
    const Reply stored = request(server.url("/file?account=" + account + "&mapping=" + mapping + "&name=a.dcm"), kUser,
                                 kPassword, ct);
    EXPECT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body, server.query("SELECT Id FROM Files"));
}

TEST_F(CloudServerTest, UploadsOver64MiBAreRefusedAndNothingIsStored)
{
    const auto [account, mapping] = accountWithMapping();
    // A sparse file one byte over the limit.
    const std::string big = folder.path() + "/big.bin";
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Extends the empty file to 67108865 bytes without writing them, so the test needs hardly
        // any disk space.
        ASSERT_EQ(::ftruncate(fd, 64LL * 1024 * 1024 + 1), 0);
        ::close(fd);
    }
    const std::string url = server.url("/file?account=" + account + "&mapping=" + mapping + "&name=big.bin");
    // Declared in advance, and counted as it comes.
    for (bool chunked : {false, true}) {
        const Reply reply = request(url, kUser, kPassword, big, chunked);
        EXPECT_EQ(reply.status, 413) << "chunked " << chunked << ": " << curl_easy_strerror(reply.code);
    }
    // Any other request of that size, too.
    EXPECT_EQ(request(server.url("/account?email=x%40y.de&puk=P&creator=0"), kUser, kPassword, big).status, 413);
    EXPECT_EQ(server.query("SELECT COUNT(*) FROM Accounts WHERE Email = 'x@y.de'"), "0");
    EXPECT_EQ(server.query("SELECT COUNT(*) FROM Files"), "0");
    // Also catches received bytes left behind without a row in Files. The message's front() is
    // evaluated only when the check fails, so never on an empty list.
    std::vector<std::string> files = storedFiles();
    EXPECT_TRUE(files.empty()) << files.front();
}

} // namespace
