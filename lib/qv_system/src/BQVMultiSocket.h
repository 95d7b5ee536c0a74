#pragma once
// The member list of a socket set: sockets of one class, not owned, in the
// order they were added (a socket added twice is listed twice).

#include "IQVMultiSocket.h"
#include "QVException.h"

#include <list>

template <class Socket>
class BQVMultiSocket : public IQVMultiSocket
{
public:
    void add(IQVSocket* socket) override
    {
        Socket* member = dynamic_cast<Socket*>(socket);
        if (member == nullptr)
            throw QVSystemException("Attempt to add inappropriate socket type to list", "IQVSocket *", __FILE__,
                                    __LINE__);
        m_members.push_back(member);
    }

    void remove(IQVSocket* socket) override
    {
        for (auto it = m_members.begin(); it != m_members.end(); ++it) {
            if (static_cast<IQVSocket*>(*it) == socket) {
                m_members.erase(it);
                return;
            }
        }
    }

protected:
    std::list<Socket*> m_members;
};
