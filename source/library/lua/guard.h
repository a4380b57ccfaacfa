#pragma once

#include "library/lua/api.h"

#include <new>
#include <type_traits>

/// Lua raises an error, and yields, with a jump over the C++ frames in between, whose destructors then never
/// run; and a C++ exception must never reach Lua's own frames. So our C functions that Lua calls own objects
/// with destructors only inside `contained`, which raises nothing, and make each call that may raise (one
/// that checks an argument, allocates or may run a metamethod) outside of it. The host's readers, which own
/// many such objects, throw an `Error` in place of raising one, and `luaParser::protect` raises it.
namespace qorda::lua {

/// A Lua error on its way through C++ code to where it can be raised.
class Error {
public:
    /// Its value lies on top of the stack.
    static Error onStack() { return Error(nullptr, true); }
    /// The budget says why.
    static Error ofBudget() { return Error(nullptr, false); }
    explicit Error(const char* message) : Error(message, false) {}

    /// Raises the error. Nothing that needs a destructor may be live on the way back to Lua.
    [[noreturn]] void raise(lua_State* state) const;

private:
    Error(const char* message, bool isOnStack) : m_message(message), m_isOnStack(isOnStack) {}

    const char* m_message; ///< Static.
    bool m_isOnStack;
};

/// Runs `work`, which may own objects with destructors but raises no Lua error, and returns its result. A C++
/// exception that leaves it is raised as a Lua error once its frames are gone.
template <typename Work>
std::invoke_result_t<Work&> contained(lua_State* state, Work&& work)
{
    using Result = std::invoke_result_t<Work&>;
    static_assert(std::is_void_v<Result> || std::is_trivially_destructible_v<Result>,
                  "the result would own something while an error is raised");
    Error error("an error in the program");
    try {
        return work();
    } catch (const Error& thrown) {
        error = thrown;
    } catch (const std::bad_alloc&) {
        error = Error("not enough memory");
    } catch (...) { // NOLINT(bugprone-empty-catch): raised below
    }
    error.raise(state);
}

/// For C++ code: calls the function below its `arguments` on the stack, and throws an `Error` for one that it
/// raises. The stack needs room for one more value.
void callThrowing(lua_State* state, int arguments, int results);

} // namespace qorda::lua
