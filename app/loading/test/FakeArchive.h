#pragma once
// A fake archive server whose connections answer file requests from a table
// as the data connection does, listed among the servers while it lives.

#include "DevodirTestSupport.h"
#include "GlobalMemory.h"
#include "QVIODServer.h"
#include "ServerGlobals.h"
#include "TDataMan.h"

#include <functional>
#include <map>
#include <vector>

namespace readingtest {

// A server whose connections answer from a table: an id without an answer
// is null (and counts as asked again); a taken block leaves the table.
struct FakeArchive
{
    struct Control : QVControlConnection
    {
        bool isConnected() override { return true; }
        void addFile(const TQVString& fileId) override { added.push_back(fileId); }
        std::vector<TQVString> added;
    };
    struct Data : QVDataConnection
    {
        bool isConnected() override { return true; }
        HGLOBAL getFile(const TQVString& fileId, bool take) override
        {
            asked.push_back(fileId + (take ? " take" : " peek"));
            if (onAsk)
                onAsk(fileId);
            const auto it = answers.find(fileId);
            if (it == answers.end() || it->second == nullptr) {
                control->addFile(fileId);
                return nullptr;
            }
            HGLOBAL answer = it->second;
            if (take && !IsHdo(answer, HDO_FAILED))
                answers.erase(it);
            return answer;
        }
        std::map<TQVString, HGLOBAL> answers;
        std::vector<TQVString> asked;
        std::function<void(const TQVString&)> onAsk;
        Control* control = nullptr;
    };

    explicit FakeArchive(const TQVString& name = "Default")
    {
        data.control = &control;
        server.controlConnection = devodirtest::unowned(control);
        server.dataConnection = devodirtest::unowned(data);
        server.name = name;
        server.reconnect = false;
        AddIODServer(&server);
    }
    ~FakeArchive()
    {
        RemoveIODServer(server.name);
        for (auto& [id, block] : data.answers)
            if (IsRealHdo(block))
                GlobalFree(block);
    }
    FakeArchive(const FakeArchive&) = delete;
    FakeArchive& operator=(const FakeArchive&) = delete;

    Control control;
    Data data;
    QVIODServer server;
};

} // namespace readingtest
