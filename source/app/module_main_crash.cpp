/*
 * Turns a fatal fault into a text file and a second process that shows it. installCrashHandler
 * prepares the texts that need the heap and registers onError, which later builds the report from
 * them and from buffers on the stack, starts the program again with three arguments and ends. In
 * the new process isCrashNotice recognises those arguments and showCrashNotice reads them by
 * position, so the three functions have to agree on their order and on the form of the report's
 * name.
 */
#include "app/module_main_crash.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "foundation/shell.h"
#include "platform/faults.h"
#include "platform/system.h"
#include "ui/dialogs.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <chrono>

namespace qorda::main {
namespace {

constexpr const char* noticeSwitch = "-crashreport";
constexpr const char* reportFolder = "crash";
constexpr const char* lineEnd = "\r\n";
constexpr std::string_view rule =
    "################################################################################";

/// The lines that need the heap, made while it is still sound.
struct {
    std::string supportUrl;
    std::string userAgent;
    std::string system;
} facts;

/// A short text on the stack; what does not fit is dropped.
class FixedText {
public:
    FixedText& operator<<(std::string_view text)
    {
        // One byte is kept back, so at most 511 characters are stored and the zero from the
        // initialisation still ends the text. Once it is full, the room left is 0 and further
        // texts add nothing.
        m_size += text.copy(m_bytes.data() + m_size, m_bytes.size() - 1 - m_size);
        return *this;
    }

    FixedText& operator<<(std::uint64_t number)
    {
        // The largest 64-bit number, 18446744073709551615, has exactly 20 digits, so the
        // conversion cannot run out of room. No ending zero is needed, as the view ends where the
        // digits do.
        std::array<char, 20> digits{};
        return *this << std::string_view(digits.data(),
                                         std::to_chars(digits.begin(), digits.end(), number).ptr);
    }

    // 7 becomes "07" and 12 stays "12"; a number of three digits is not cut.
    FixedText& twoDigits(std::uint64_t number) { return *this << (number < 10 ? "0" : "") << number; }

    const char* text() const { return m_bytes.data(); }

private:
    std::array<char, 512> m_bytes{};
    std::size_t m_size = 0;
};

FixedText timeStamp()
{
    using namespace std::chrono;
    // The date and time are worked out by arithmetic in UTC. Asking for the local time zone could
    // need a lock or the heap, neither of which may be touched after a fault.
    const auto now = floor<seconds>(system_clock::now());
    const year_month_day date(floor<days>(now));
    const hh_mm_ss time(now - floor<days>(now));

    FixedText stamp;
    stamp << static_cast<int>(date.year()) << "-";
    stamp.twoDigits(static_cast<unsigned>(date.month())) << "-";
    stamp.twoDigits(static_cast<unsigned>(date.day())) << "_";
    // Five past nine and three seconds reads "09-05-03 UTC". Hyphens stand in for colons, which
    // Windows does not allow in a file name, and the pattern in isCrashNotice accepts no others,
    // so a new format has to be matched there.
    stamp.twoDigits(time.hours().count()) << "-";
    stamp.twoDigits(time.minutes().count()) << "-";
    stamp.twoDigits(time.seconds().count()) << " UTC";
    return stamp;
}

void writeLine(const platform::RawFile& report, std::string_view line)
{
    report.write(line);
    report.write(lineEnd);
}

void writeMemory(const platform::RawFile& report, const char* label, const platform::MemoryAmount& amount)
{
    constexpr int toMebibytes = 20;
    FixedText line;
    // The shift divides by 1048576 and rounds down: 1610612736 bytes are shown as 1536 MiB.
    line << label << (amount.available >> toMebibytes) << " MiB / " << (amount.total >> toMebibytes)
         << " MiB";
    writeLine(report, line.text());
}

void writeReport(const platform::RawFile& report, const platform::Fault& fault, const char* stamp)
{
    writeLine(report, "Please provide the following information at");
    writeLine(report, facts.supportUrl);
    writeLine(report, "Just copy the whole file content in the text box, or attache the .txt file directly.");
    writeLine(report, "");
    writeLine(report, "[code]");
    writeLine(report, rule);
    report.write("ERROR @ ");
    writeLine(report, stamp);
    writeLine(report, facts.userAgent);

    // Without debugging information at hand, the source unit and line are not known.
    FixedText error;
    error << "Error #" << fault.code << " at address " << fault.codeAddress << ">" << fault.targetAddress
          << " in <> line 0";
    writeLine(report, error.text());
    writeLine(report, fault.message);
    writeLine(report, facts.system);

    const platform::MemoryStatus memory = platform::memoryStatus();
    writeMemory(report, "Available Physical Memory: ", memory.physical);
    if (memory.virtualSpace.total > 0)
        writeMemory(report, "Available Virtual Memory:  ", memory.virtualSpace);
    if (memory.swap.total > 0)
        writeMemory(report, "Available Swap:            ", memory.swap);

    writeLine(report, rule);
    writeLine(report, "");
    writeLine(report, "log:");
    // The log comes last within the code block, after the facts about the fault, so these are
    // already written if copying the log goes wrong.
    debugger::writeLogTo(report);
    writeLine(report, "[/code]");
}

/// Everything that this calls must be safe in a signal handler: no allocation, no lock, no Qt.
[[noreturn]] void onError(const platform::Fault& fault)
{
    // Taken once, so that the name of the file and the time inside it agree.
    const FixedText stamp = timeStamp();
    FixedText name;
    // The path is relative. The new process shows the notice before it enters the data folder
    // itself, so it looks for the report from the folder that it is started in.
    name << reportFolder << "/dump-" << stamp.text() << ".txt";

    platform::createFolder(reportFolder);
    // Without a file the notice is started all the same, so the user still gets to see the
    // message.
    if (platform::RawFile report; report.open(name.text(), platform::RawFile::Opening::replace))
        writeReport(report, fault, stamp.text());

    // The new process finds these as arguments 0, 1 and 2, once its own program name has been cut
    // off. The null pointer ends the list.
    const char* const arguments[] = {noticeSwitch, name.text(), fault.message, nullptr};
    platform::startAnotherInstance(arguments);
    program::end(program::Outcome::failure);
}

} // namespace

void installCrashHandler()
{
    // These conversions allocate, which is why they are done now and not in onError.
    facts.supportUrl = supportUrl.toStdString();
    facts.userAgent = userAgent.toStdString();
    facts.system = "OS: " + misc::getOSVersion().toStdString() + " on " +
                   misc::getProcessorName().toStdString() + " (" +
                   std::to_string(platform::processorCount()) + " CPUs)";
    // Registered last, so that onError cannot meet facts that are only half filled in.
    platform::installFaultHook(onError);
}

bool isCrashNotice(const QStringList& arguments)
{
    // The notice opens the file that it is given, which must therefore be nothing but a report.
    static const QRegularExpression reportName(R"(\Acrash/dump-[0-9_-]+ UTC\.txt\z)");
    // The count is checked first, as the indexes after it need all three arguments. The pattern
    // has to match the whole text: "crash/../notes.txt" is refused, since dots are allowed only in
    // the ending.
    return arguments.size() == 3 && arguments[0] == noticeSwitch && reportName.match(arguments[1]).hasMatch();
}

void showCrashNotice(const QStringList& arguments)
{
    // Nothing is checked here; the arguments must be ones that isCrashNotice has accepted.
    const QString& report = arguments[1];
    dialogs::showError("ERROR", arguments[2] + "\r\n\r\ncreated " + files::name(report));
    shell::openLocal(report);
    program::end(program::Outcome::failure);
}

} // namespace qorda::main
