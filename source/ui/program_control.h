#pragma once

#include <functional>

namespace qorda {

/// How a window ends the program. Set at start-up, before there is a window.
struct ProgramControl {
    std::function<void()> exit;    ///< The orderly shutdown.
    std::function<void()> restart; ///< Ends this process in favour of a new one.
};

inline ProgramControl programControl;

} // namespace qorda
