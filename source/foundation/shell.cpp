#include "foundation/shell.h"

#include "foundation/text.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace qorda::shell {

void openWebPage(const QString& address)
{
    if (text::isWebAddress(address))
        QDesktopServices::openUrl(QUrl(address));
}

void openLocal(const QString& path)
{
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace qorda::shell
