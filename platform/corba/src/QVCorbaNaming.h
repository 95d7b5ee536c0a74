#pragma once
// The event link's use of the naming service: the stringified name's
// components ("a/b.kind/c"), binding with the missing contexts made on the
// way, and an unbind that leaves a binding naming another object alone.

#include <omniORB4/CORBA.h>
#include <omniORB4/Naming.hh>

#include <string>

// Components split at "/", each one's id and kind split at its first "."
// (a component of one "." stays "." with an empty kind, as "." alone is no
// name). False for an empty component.
bool parseCorbaName(const std::string& text, CosNaming::Name& name);

// The root context at corbaloc::host:port/NameService, with the call
// time-out set for the naming calls. Raises CORBA system exceptions.
CosNaming::NamingContext_ptr resolveNamingRoot(CORBA::ORB_ptr orb, const std::string& host, int port,
                                               unsigned long timeoutMs);

// Rebinds `name` to `object`, making every missing context before its last
// component.
void rebindCorbaName(CosNaming::NamingContext_ptr root, const CosNaming::Name& name, CORBA::Object_ptr object);

// Who holds a name at the naming service, as far as taking it over goes.
enum class CorbaNameHolder
{
    // Nothing is bound under the name.
    Nobody,
    // The object itself.
    Itself,
    // A consumer that is gone: its process ended, or it no longer serves.
    Dead,
    // A live consumer of the same owner (the user's other instance).
    SameOwner,
    // A live consumer of another owner, a consumer that does not answer in
    // time, or another object that does not tell its owner.
    Other,
};

// Asks the object bound under `name` (if any) whether it still exists and
// whose it is, within `timeoutMs`; `holder` describes an Other in words.
CorbaNameHolder inspectCorbaName(CosNaming::NamingContext_ptr root, const CosNaming::Name& name,
                                 CORBA::Object_ptr object, const std::string& owner, unsigned long timeoutMs,
                                 std::string& holder);

// Unbinds `name` when it names `object`; true when it did.
bool unbindCorbaNameIfSame(CosNaming::NamingContext_ptr root, const CosNaming::Name& name, CORBA::Object_ptr object);

// A system exception's name and minor code in words, for the error lines.
std::string describeCorbaException(const CORBA::Exception& e);
