#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace qorda::test {

/// False where a sanitizer's allocator pads each block and holds freed ones back, so that what a process
/// holds says little of what the program itself takes.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool measuresTheProgramsOwnMemory = false;
#else
inline constexpr bool measuresTheProgramsOwnMemory = true;
#endif

/// Skips the test where the process cannot be copied to be measured: only Linux copies it.
#ifdef _WIN32
#define QORDA_REQUIRE_PROCESS_COPIES() GTEST_SKIP() << "Only Linux copies a process, to measure what it takes"
#else
#define QORDA_REQUIRE_PROCESS_COPIES() static_cast<void>(0)
#endif

/// Runs `work` in a copy of this process and answers how many bytes more than at its start the copy held in
/// memory at its peak; none when it did not end normally.
std::optional<qint64> peakGrowthInChild(const std::function<void()>& work);

} // namespace qorda::test
