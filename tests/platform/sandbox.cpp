/*
 * Gives tests a disposable folder and environment, with helpers to write and inspect files. A
 * `Sandbox` enters its folder on construction; on destruction it goes back and restores the
 * variables that were changed through it.
 */
#include "sandbox.h"

#include "host.h"

#include <fstream>
#include <random>
#include <thread>

namespace qorda::platform {

using namespace std::chrono_literals;

ScratchFolder::ScratchFolder(const Path& parent)
    : m_path(parent / ("qorda-platform-" + std::to_string(std::random_device()())))
{
    create_directory(m_path);
}

ScratchFolder::~ScratchFolder()
{
    // A folder that cannot be removed counts as a failure of the test.
    EXPECT_TRUE(removeTree(m_path));
}

Sandbox::Sandbox()
{
    current_path(root());
}

Sandbox::~Sandbox()
{
    // The members are destroyed after this body, so the folder is left before `m_folder` deletes
    // it.
    current_path(m_previousFolder);
    for (const auto& [name, value] : m_previousValues)
        host::setVariable(name, value);
}

void Sandbox::setVariable(const std::string& name, const std::optional<std::string>& value)
{
    const char* previous = std::getenv(name.c_str());
    // `try_emplace` keeps the first entry, so setting a variable twice still restores the value
    // from before the test.
    m_previousValues.try_emplace(name, previous ? std::optional<std::string>(previous) : std::nullopt);
    host::setVariable(name, value);
}

void put(const Path& file, std::string_view bytes)
{
    if (file.has_parent_path())
        create_directories(file.parent_path());
    // Flushing inside the expression makes a failed write show in the state that is checked.
    EXPECT_TRUE(std::ofstream(file, std::ios::binary) << bytes << std::flush) << file;
}

void putScript(const Path& file, const std::string& commands)
{
    put(file, "#!/bin/sh\n" + commands + "\n");
    permissions(file, std::filesystem::perms::owner_all);
}

std::string utf8(const Path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::vector<std::string> namesIn(const Path& folder)
{
    // A folder that cannot be listed makes `value` throw, so it is not mistaken for an empty one.
    const auto entries = listFolder(folder).value();
    std::vector<std::string> names;
    for (const FolderEntry& entry : entries)
        names.push_back(utf8(entry.name));
    return names;
}

std::optional<std::string> awaitFile(const Path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Reading starts as soon as the name exists, so the writer must put the file in place
    // complete. After 60 seconds the read is tried anyway and gives none if the file is missing.
    while (!exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return readFile(file);
}

} // namespace qorda::platform
