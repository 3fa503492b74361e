/*
 * Finds classes and reaches their static members through the backend that issued the class
 * reference. Both CallStatic forms share one helper, which converts the arguments and passes the
 * wanted return kind, then unpack its answer. Failures travel back as Result errors, with the
 * backend's own text kept.
 */
#include "platform/bridge/ClassHandle.h"

#include <vector>

#include "platform/bridge/ObjectHandle.h"

namespace bridge {

namespace {

std::vector<Value> Values(std::initializer_list<Arg> args) {
    std::vector<Value> values;
    values.reserve(args.size());
    for (const Arg& arg : args)
        values.push_back(arg.Get());
    return values;
}

Result<Returned> Call(const Reference& cls, std::string_view method,
                      std::initializer_list<Arg> args, ReturnKind kind) {
    if (cls.IsNull()) {
        return Result<Returned>::Fail("static call of " + std::string(method) + " on a null class");
    }
    // Kept in a local because the backend receives only a span over it, which must stay valid
    // until the call returns.
    std::vector<Value> values = Values(args);
    // Goes to the reference's owner, not the installed backend: after SetBackend, the id still has
    // meaning only where it was made.
    return cls.Owner()->CallStatic(cls.Id(), method, values, kind);
}

}  // namespace

Result<ClassHandle> ClassHandle::Find(std::string_view className) {
    std::shared_ptr<Backend> backend = GetBackend();
    if (!backend)
        return Result<ClassHandle>::Fail("no bridge backend is installed");
    Result<RefId> found = backend->FindClass(className);
    if (!found)
        return Result<ClassHandle>::Fail(found.Error());
    // The new Reference pairs the id with the backend it came from, so later calls and the release
    // go there.
    return Result<ClassHandle>::Ok(ClassHandle(Reference(backend, found.Value())));
}

template <>
Result<void> ClassHandle::CallStatic<void>(std::string_view method,
                                           std::initializer_list<Arg> args) const {
    Result<Returned> called = Call(m_ref, method, args, ReturnKind::Void);
    if (!called)
        return Result<void>::Fail(called.Error());
    return Result<void>::Ok();
}

template <>
Result<bool> ClassHandle::CallStatic<bool>(std::string_view method,
                                           std::initializer_list<Arg> args) const {
    Result<Returned> called = Call(m_ref, method, args, ReturnKind::Bool);
    if (!called)
        return Result<bool>::Fail(called.Error());
    // An Ok answer can still hold monostate; get_if then gives null, and the mismatch becomes a
    // failure instead of an exception.
    const bool* value = std::get_if<bool>(&called.Value());
    if (!value)
        return Result<bool>::Fail(std::string(method) + " gave no bool");
    return Result<bool>::Ok(*value);
}

Result<ObjectHandle> ClassHandle::GetStaticObject(std::string_view field) const {
    if (m_ref.IsNull()) {
        return Result<ObjectHandle>::Fail("static field " + std::string(field) +
                                          " read on a null class");
    }
    // A field holding null is a success with id 0, so callers need to check IsNull on the handle
    // as well as the Result.
    Result<RefId> read = m_ref.Owner()->GetStaticObject(m_ref.Id(), field);
    if (!read)
        return Result<ObjectHandle>::Fail(read.Error());
    // The backend is alive as long as this handle holds it; adopt the new reference into it.
    return Result<ObjectHandle>::Ok(ObjectHandle(Reference(m_ref.SharedOwner(), read.Value())));
}

}  // namespace bridge
