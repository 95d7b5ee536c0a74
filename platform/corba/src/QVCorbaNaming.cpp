/*
 * Splits a stringified name into naming components, reaches the root context of a naming service,
 * and binds, examines and unbinds an object there. No state is kept between calls: the caller
 * passes root, name and object each time. The root from resolveNamingRoot carries the time-out
 * that bounds the naming calls made through it later. inspectCorbaName changes nothing at the
 * naming service, so its answer can be weighed before rebindCorbaName, which replaces an existing
 * binding without asking. CORBA exceptions that a function does not catch pass on to its caller.
 */
#include "QVCorbaNaming.h"

#include "DevodirLink.hh"

#include <omniORB4/minorCode.h>
#include <omniORB4/omniORB.h>

bool parseCorbaName(const std::string& text, CosNaming::Name& name)
{
    // Components are appended below, so whatever the name held before is dropped first. After a
    // false return it may still hold the components read up to the empty one.
    name.length(0);
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        const std::string component = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty text, a leading or trailing "/" and a doubled one all end here: "a//b" yields
        // "a" and then an empty component.
        if (component.empty())
            return false;
        std::string id = component;
        std::string kind;
        const size_t dot = component.find('.');
        // "b.kind" gives id "b" and kind "kind"; "a.b.c" gives id "a" and kind "b.c", as later
        // dots stay in the kind.
        if (dot != std::string::npos && component != ".") {
            id = component.substr(0, dot);
            kind = component.substr(dot + 1);
        }
        const CORBA::ULong index = name.length();
        name.length(index + 1);
        name[index].id = CORBA::string_dup(id.c_str());
        name[index].kind = CORBA::string_dup(kind.c_str());
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

CosNaming::NamingContext_ptr resolveNamingRoot(CORBA::ORB_ptr orb, const std::string& host, int port,
                                               unsigned long timeoutMs)
{
    const std::string location = "corbaloc::" + host + ":" + std::to_string(port) + "/NameService";
    CORBA::Object_var object = orb->string_to_object(location.c_str());
    omniORB::setClientCallTimeout(object, timeoutMs);
    // An unchecked narrow: the first naming call finds out whether a naming
    // service answers there, within the time-out.
    CosNaming::NamingContext_var root = CosNaming::NamingContext::_unchecked_narrow(object);
    omniORB::setClientCallTimeout(root, timeoutMs);
    // _retn gives up the _var's ownership, so the caller has to release the reference, best by
    // keeping it in a _var.
    return root._retn();
}

void rebindCorbaName(CosNaming::NamingContext_ptr root, const CosNaming::Name& name, CORBA::Object_ptr object)
{
    // A context can only be made inside an existing one, so the prefixes grow from the left:
    // "a/b/c" makes "a", then "a/b". A name of one component skips the loop.
    for (CORBA::ULong length = 1; length < name.length(); ++length) {
        CosNaming::Name prefix;
        prefix.length(length);
        for (CORBA::ULong i = 0; i < length; ++i)
            prefix[i] = name[i];
        try {
            CosNaming::NamingContext_var made = root->bind_new_context(prefix);
        } catch (const CosNaming::NamingContext::AlreadyBound&) {
            // Made by an earlier start or another program: used as it is.
        }
    }
    root->rebind(name, object);
}

CorbaNameHolder inspectCorbaName(CosNaming::NamingContext_ptr root, const CosNaming::Name& name,
                                 CORBA::Object_ptr object, const std::string& owner, unsigned long timeoutMs,
                                 std::string& holder)
{
    CORBA::Object_var bound;
    try {
        bound = root->resolve(name);
    } catch (const CosNaming::NamingContext::NotFound&) {
        // NotFound also covers a missing context on the way to the last component, so the path
        // need not exist yet.
        return CorbaNameHolder::Nobody;
    }
    if (CORBA::is_nil(bound))
        return CorbaNameHolder::Nobody;
    // Tested before owner() is called, so the link does not send a request to its own consumer.
    if (bound->_is_equivalent(object))
        return CorbaNameHolder::Itself;
    // The narrow does not ask the object for its type. An object of another kind shows itself when
    // owner() fails, and ends in the last handler.
    DevodirLink::EventConsumer_var consumer = DevodirLink::EventConsumer::_unchecked_narrow(bound);
    omniORB::setClientCallTimeout(consumer, timeoutMs);
    try {
        const CORBA::String_var theirs = consumer->owner();
        if (owner == theirs.in())
            return CorbaNameHolder::SameOwner;
        holder = std::string("the viewer of ") + theirs.in();
        return CorbaNameHolder::Other;
    } catch (const CORBA::OBJECT_NOT_EXIST&) {
        return CorbaNameHolder::Dead;
    } catch (const CORBA::TRANSIENT& e) {
        // Alive but busy or stopped: it is not taken for gone.
        if (e.minor() == omni::TRANSIENT_CallTimedout) {
            holder = "a consumer that did not answer within " + std::to_string(timeoutMs) + " ms";
            return CorbaNameHolder::Other;
        }
        // Nothing listens where it listened: its process has ended.
        return CorbaNameHolder::Dead;
    } catch (const CORBA::COMM_FAILURE&) {
        return CorbaNameHolder::Dead;
    } catch (const CORBA::TIMEOUT&) {
        holder = "a consumer that did not answer within " + std::to_string(timeoutMs) + " ms";
        return CorbaNameHolder::Other;
    } catch (const CORBA::SystemException& e) {
        // What the handlers above did not sort out counts as Other, so an unclear answer is no
        // ground for taking the name.
        holder = "an object that does not tell its owner (" + describeCorbaException(e) + ")";
        return CorbaNameHolder::Other;
    }
}

bool unbindCorbaNameIfSame(CosNaming::NamingContext_ptr root, const CosNaming::Name& name, CORBA::Object_ptr object)
{
    CORBA::Object_var bound;
    try {
        bound = root->resolve(name);
    } catch (const CosNaming::NamingContext::NotFound&) {
        return false;
    }
    if (CORBA::is_nil(bound) || !bound->_is_equivalent(object))
        return false;
    try {
        root->unbind(name);
    } catch (const CosNaming::NamingContext::NotFound&) {
        // The name disappeared between the resolve and the unbind; false, as this call did not
        // remove it.
        return false;
    }
    return true;
}

std::string describeCorbaException(const CORBA::Exception& e)
{
    std::string text = e._name();
    if (const CORBA::SystemException* system = CORBA::SystemException::_downcast(&e)) {
        // An omniORB extension that gives null for a minor code it has no words for; the
        // exception's name then stands alone.
        const char* minor = system->NP_minorString();
        if (minor != nullptr)
            text += std::string(" (") + minor + ")";
    }
    return text;
}
