#pragma once

#include "platform/files.h"

#include <gmock/gmock.h>

#include <map>

namespace qorda::platform {

/// A fresh folder that goes with this object.
class ScratchFolder {
public:
    explicit ScratchFolder(const Path& parent);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const Path& path() const { return m_path; }

private:
    Path m_path;
};

/// Runs a test in a scratch folder, which is also the current folder, and puts the environment back after it.
class Sandbox : public testing::Test {
protected:
    Sandbox();
    ~Sandbox() override;

    const Path& root() const { return m_folder.path(); }
    void setVariable(const std::string& name, const std::optional<std::string>& value);

private:
    Path m_previousFolder = std::filesystem::current_path();
    ScratchFolder m_folder{std::filesystem::temp_directory_path()};
    std::map<std::string, std::optional<std::string>> m_previousValues;
};

/// Writes a file, and the folders above it, without the code under test.
void put(const Path& file, std::string_view bytes = "content");

/// Writes a shell script that may be run.
void putScript(const Path& file, const std::string& commands);

std::string utf8(const Path& path);

/// In the order of `listFolder`.
std::vector<std::string> namesIn(const Path& folder);

/// The content of a file that another process is about to put in place; none when it never comes.
std::optional<std::string> awaitFile(const Path& file);

} // namespace qorda::platform
