#include "foundation/module_debugger.h"

#include "foundation/files.h"

#include <array>
#include <atomic>
#include <forward_list>
#include <mutex>
#include <optional>

namespace qorda::debugger {
namespace {

constexpr std::string_view lineEnd = "\r\n";

/// A text that only grows and never moves, so that a fault hook can read it while a writer is at work or has
/// died with the lock held.
class LogText {
public:
    /// One writer at a time.
    void append(std::string_view text)
    {
        while (!text.empty()) {
            if (m_last->used == m_last->bytes.size()) {
                m_last->next = &m_further.emplace_front();
                m_last = m_last->next;
            }
            const std::size_t used = m_last->used;
            const std::size_t copied = text.copy(m_last->bytes.data() + used, m_last->bytes.size() - used);
            m_last->used = used + copied;
            text.remove_prefix(copied);
        }
    }

    void forEachPiece(const auto& visit) const
    {
        for (const Block* block = &m_first; block;) {
            // A block that has a successor is full; read the other way round, a piece could be missed.
            const Block* next = block->next;
            visit(std::string_view(block->bytes.data(), block->used));
            block = next;
        }
    }

private:
    struct Block {
        std::array<char, std::size_t{64} * 1024> bytes{};
        std::atomic<std::size_t> used = 0;
        std::atomic<Block*> next = nullptr;
    };

    Block m_first;
    Block* m_last = &m_first;
    std::forward_list<Block> m_further;
};

std::mutex logMutex;
LogText logText;
std::string logFileName;
std::optional<platform::RawFile> logFile;

bool openLogFile()
{
    if (!logFile && !logFileName.empty() &&
        !logFile.emplace().open(logFileName.c_str(), platform::RawFile::Opening::append))
        logFile.reset();
    return logFile.has_value();
}

} // namespace

void detail::append(std::string& line, QStringView text)
{
    // A stranger chooses the names that are logged, some of them at every rebuild of a list.
    constexpr qsizetype longestPiece = 65'536;
    const QByteArray utf8 = text.left(longestPiece).toUtf8();
    line.append(utf8.constBegin(), utf8.constEnd());
}

void detail::addLine(std::string_view line)
{
    const std::scoped_lock lock(logMutex);
    logText.append(lineEnd);
    logText.append(line);
    if (openLogFile())
        logFile->write(std::string(line).append(lineEnd));
}

void setLogFile(const QString& name)
{
    const std::scoped_lock lock(logMutex);
    logFile.reset();
    logFileName = name.toStdString();
}

void deleteLogFile()
{
    const std::scoped_lock lock(logMutex);
    logFile.reset();
    files::remove(QString::fromStdString(logFileName));
}

QString getLog()
{
    const std::scoped_lock lock(logMutex);
    std::string whole;
    logText.forEachPiece([&](std::string_view piece) { whole += piece; });
    return QString::fromStdString(whole);
}

void writeLogTo(const platform::RawFile& file) noexcept
{
    logText.forEachPiece([&](std::string_view piece) { file.write(piece); });
}

} // namespace qorda::debugger
