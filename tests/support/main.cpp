#include "foundation/module_main.h"

#include <QApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

namespace {

/// The modules keep their state, and their threads, for the life of the process, as they do in the program.
/// So each test gets a process of its own: CTest sees to that, and so does this when several are run by hand.
class OneProcessEach : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest& tests) override
    {
        if (tests.test_to_run_count() < 2)
            return;

        QStringList failed;
        for (const QString& name : selectedNames(tests)) {
            if (QProcess::execute(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + name}) != 0)
                failed.append(name);
        }
        std::printf("%d of %d tests failed\n%s\n", static_cast<int>(failed.size()), tests.test_to_run_count(),
                    qPrintable(failed.join('\n')));
        std::exit(failed.isEmpty() ? EXIT_SUCCESS : EXIT_FAILURE);
    }

    static QStringList selectedNames(const testing::UnitTest& tests)
    {
        QStringList names;
        for (int suiteIndex = 0; suiteIndex < tests.total_test_suite_count(); ++suiteIndex) {
            const testing::TestSuite& suite = *tests.GetTestSuite(suiteIndex);
            for (int index = 0; index < suite.total_test_count(); ++index) {
                if (const testing::TestInfo& test = *suite.GetTestInfo(index); test.should_run())
                    names.append(QString(suite.name()) + '.' + test.name());
            }
        }
        return names;
    }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new OneProcessEach);

    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // Off the screen, Qt for Windows reads fonts only from a folder, by default one beside its libraries that
    // is not there; without any, every letter is a box as wide as the font is high. The system's folder holds
    // the fonts that the program itself gets.
    if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", qgetenv("WINDIR") + "\\Fonts");
#endif
    qputenv("QT_LOGGING_RULES", "default.warning=false");
    const QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    const bool passed = RUN_ALL_TESTS() == 0;
    std::fflush(nullptr);
    qorda::program::end(passed ? qorda::program::Outcome::success : qorda::program::Outcome::failure);
}
