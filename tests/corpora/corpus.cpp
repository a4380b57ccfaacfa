/*
 * Finds the test corpora through the environment and lists their files in a steady order.
 */
#include "corpus.h"

#include <QDir>
#include <QDirIterator>

namespace qorda::test {

QString corporaFolder()
{
    const QString folder = qEnvironmentVariable("QORDA_CORPORA");
    return !folder.isEmpty() && QDir(folder).exists() ? QDir(folder).absolutePath() : QString();
}

QStringList corpusFiles(const QString& folder, const QStringList& patterns)
{
    QStringList files;
    QDirIterator found(corporaFolder() + '/' + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext())
        files.append(found.next());
    // QDirIterator promises no order, so sorting gives every run the same sequence.
    files.sort();
    return files;
}

} // namespace qorda::test
