#pragma once
// The cloud library's client of the cloud service: what the eleven entry
// points do. Requests are HTTP to the configured address with basic
// credentials; answers are plain text read strictly. Every failure goes to the
// error callback as a German summary, " Complete error: " and the details.
// Settings and callbacks are kept under one lock; requests run without it on
// the calling thread, which also gets the callbacks.

#include "QvOndrel.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace ondrel {

class OndrelClient
{
public:
    int64_t initializeQt();
    int64_t setCallbacks(OndrelProgressFunc progress, OndrelErrorFunc error);
    int64_t initialize(const char* url, const char* user, const char* password, const char* product,
                       bool multipleStudies, bool uploadDicom, int jpegQuality, int imageSize);
    int64_t findAccount(const char* nameOrEmail);
    int64_t setCreatorAccount(int64_t account);
    int64_t accountActivated(const char* email);
    int64_t generatePuk(int length, char* buffer);
    int64_t createPatientAccount(const char* email, const char* puk);
    int64_t getMappingId(const char* key);
    int64_t createMapping(const char* key, int64_t account);
    int64_t processFile(const char* file, int64_t account, int64_t mapping);

private:
    struct Service
    {
        bool ready = false;
        std::string url;        // without a trailing "/"
        std::string user;
        std::string password;
        std::string product;
        bool multipleStudies = false;
        bool uploadDicom = false;
        int jpegQuality = 0;
        int imageSize = 0;
        int64_t creator = 0;
        OndrelProgressFunc progress = nullptr;
        OndrelErrorFunc error = nullptr;
    };

    Service snapshot();
    void fail(const Service& service, const std::string& summary, const std::string& details);
    // One request of the protocol; its answer text, or nothing after the
    // failure was reported.
    std::optional<std::string> request(const Service& service, const std::string& summary, bool post,
                                       const std::string& pathAndQuery, const std::string& bodyFile = {});
    // A request whose answer is a number.
    int64_t requestNumber(const std::string& summary, bool post, const std::string& pathAndQuery);

    std::mutex m_lock;
    Service m_service;
};

} // namespace ondrel
