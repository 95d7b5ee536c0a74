#pragma once
// The lock interface of the whole system. It lives at the bottom of the
// library stack so that the log can be handed a lock without depending on the
// system factory that makes the real ones.

class IQVCriticalSection
{
public:
    virtual void enter() = 0;
    virtual void leave() = 0;
    virtual ~IQVCriticalSection() = default;
};

class BQVCriticalSection : public virtual IQVCriticalSection
{
};
