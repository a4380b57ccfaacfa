#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qorda::test {

/// The folder of public test corpora that QORDA_CORPORA names, or an empty text when it names none.
QString corporaFolder();

/// The files below <corpora>/<folder> whose names match one of the patterns, sorted, with their paths.
QStringList corpusFiles(const QString& folder, const QStringList& patterns);

} // namespace qorda::test

/// Skips the test when the corpora are not at hand, and says so.
#define QORDA_REQUIRE_CORPORA()                                                                              \
    do {                                                                                                     \
        if (qorda::test::corporaFolder().isEmpty())                                                          \
            GTEST_SKIP() << "QORDA_CORPORA does not name a folder of test corpora, so they are skipped";     \
    } while (false)
