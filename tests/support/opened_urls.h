#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace qorda::test {

/// While it lives, what the program would open in a browser or a file manager is only noted.
class OpenedUrls : public QObject {
    // The desktop services call their handler by its name, which takes a real slot.
    Q_OBJECT

public:
    OpenedUrls()
    {
        for (const char* scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "note");
    }

    ~OpenedUrls() override
    {
        for (const char* scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    /// Web addresses, and the paths of files and folders, in the order of opening.
    const QStringList& all() const { return m_opened; }

private:
    static constexpr const char* schemes[] = {"http", "https", "file"};

    Q_SLOT void note(const QUrl& url)
    {
        m_opened.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    }

    QStringList m_opened;
};

} // namespace qorda::test
