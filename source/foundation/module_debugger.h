#pragma once

#include <QString>

#include <concepts>
#include <string>
#include <string_view>

namespace qorda::platform {
class RawFile;
}

/// The log of the run. Its lock is the innermost of the program: any thread may log while holding any other.
namespace qorda::debugger {

namespace detail {

inline void append(std::string& line, const char* text)
{
    line += text;
}

void append(std::string& line, QStringView text);

void append(std::string& line, std::integral auto number)
{
    line += std::to_string(number);
}

void addLine(std::string_view line);

} // namespace detail

/// Adds one line made of texts and whole numbers. It is in the log file, once one is named, on return. An
/// absurdly long text is cut short.
void add(const auto&... pieces)
{
    std::string line;
    (detail::append(line, pieces), ...);
    detail::addLine(line);
}

/// The file is opened by the next line. Earlier lines stay in memory only.
void setLogFile(const QString& name);
void deleteLogFile();

/// Every line of the run, each preceded by CR LF.
QString getLog();

/// Writes what `getLog` returns without locking or allocating, for the crash report.
void writeLogTo(const platform::RawFile& file) noexcept;

} // namespace qorda::debugger
