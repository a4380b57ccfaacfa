#include "host.h"

#include <gmock/gmock.h>

namespace {

using namespace qorda::platform;

/// What this program does as the other instance that a test has started: it lists what it was given.
int report(const std::vector<std::string>& arguments)
{
    std::string text = host::hasInheritedAnything() ? "inherited " : "";
    for (const auto& argument : arguments)
        text += '<' + argument + '>';

    // This is the folder of the test, which cannot delete it on Windows while we are in it.
    const Path file = std::filesystem::absolute("report");
    current_path(file.root_path());
    return replaceFile(file, text) ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace

int main(int count, char** values)
{
    if (const auto arguments = host::arguments(count, values);
        !arguments.empty() && arguments.front() == "--report")
        return report(arguments);

    testing::InitGoogleMock(&count, values);
    return RUN_ALL_TESTS();
}
