#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace qorda::test {

/// Runs `work` in a copy of this process and answers how many bytes more than at its start the copy held in
/// memory at its peak; none when it did not end normally.
std::optional<qint64> peakGrowthInChild(const std::function<void()>& work);

} // namespace qorda::test
