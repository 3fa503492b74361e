/*
 * Makes objects of a named class and calls static methods through an existing object, reporting
 * failure as a failed Result. Both paths first get a class handle, by name in New or from the
 * object in ClassOf, and then pass the arguments on. Each raw id the backend returns here goes
 * straight into a Reference that shares ownership of that backend.
 */
#include "platform/bridge/ObjectHandle.h"

#include <vector>

#include "platform/bridge/ClassHandle.h"

namespace bridge {

namespace {

// Static methods are called on the object's class, looked up for the call and released after.
Result<ClassHandle> ClassOf(const Reference& object, std::string_view method) {
    // Must come first: a null reference holds no backend, so the lookup below would go through a
    // null pointer.
    if (object.IsNull()) {
        return Result<ClassHandle>::Fail("static call of " + std::string(method) +
                                         " through a null object");
    }
    Result<RefId> cls = object.Owner()->ClassOf(object.Id());
    if (!cls)
        return Result<ClassHandle>::Fail(cls.Error());
    return Result<ClassHandle>::Ok(ClassHandle(Reference(object.SharedOwner(), cls.Value())));
}

}  // namespace

Result<ObjectHandle> ObjectHandle::New(std::string_view className,
                                       std::initializer_list<Arg> args) {
    Result<ClassHandle> cls = ClassHandle::Find(className);
    if (!cls)
        return Result<ObjectHandle>::Fail(cls.Error());
    // Borrowed from `cls`, which lives to the end of the function, so the class id is still held
    // while NewObject uses it.
    const Reference& ref = cls.Value().Ref();
    std::vector<Value> values;
    values.reserve(args.size());
    for (const Arg& arg : args)
        values.push_back(arg.Get());
    Result<RefId> made = ref.Owner()->NewObject(ref.Id(), values);
    if (!made)
        return Result<ObjectHandle>::Fail(made.Error());
    // Paired with the class's backend, the one that made it, because an id is released through the
    // backend stored beside it.
    return Result<ObjectHandle>::Ok(ObjectHandle(Reference(ref.SharedOwner(), made.Value())));
}

template <>
Result<void> ObjectHandle::CallStatic<void>(std::string_view method,
                                            std::initializer_list<Arg> args) const {
    Result<ClassHandle> cls = ClassOf(m_ref, method);
    if (!cls)
        return Result<void>::Fail(cls.Error());
    return cls.Value().CallStatic<void>(method, args);
}

template <>
Result<bool> ObjectHandle::CallStatic<bool>(std::string_view method,
                                            std::initializer_list<Arg> args) const {
    Result<ClassHandle> cls = ClassOf(m_ref, method);
    if (!cls)
        return Result<bool>::Fail(cls.Error());
    return cls.Value().CallStatic<bool>(method, args);
}

}  // namespace bridge
