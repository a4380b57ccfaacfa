#ifdef __SANITIZE_THREAD__

#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>

/// Qt starts a child in its parent's memory. ThreadSanitizer takes that for a fork and turns itself off in
/// the child, and so for the thread that started it, whose locks it then no longer sees. With memory of its
/// own the child is the fork that the sanitizer expects.
extern "C" int clone(int (*start)(void*), void* stack, int flags, void* argument, ...) noexcept
{
    std::va_list further;
    va_start(further, argument);
    int* const descriptor = va_arg(further, int*);
    va_end(further);

    static const auto next = reinterpret_cast<decltype(&clone)>(dlsym(RTLD_NEXT, "clone"));
    return next(start, stack, flags & ~CLONE_VM, argument, descriptor, nullptr, nullptr);
}

#endif
