/*
 * Shows one mod's details in a dialog built from a layout that is read once and kept in
 * `definition`. Each opening puts the mod's authors and sources into that shared tree, builds a
 * new dialog from it, and only then looks up the controls by name to fill them, since they do not
 * exist earlier. Names made from an author's index, such as "author-0", tie the two steps
 * together. Avatars arrive through a callback, which copes with a label that has gone.
 */
#include "ui/module_modInformation.h"

#include "foundation/deployment.h"
#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_misc.h"
#include "foundation/shell.h"
#include "online/module_modInformation_avatars.h"
#include "ui/layout_builder.h"
#include "ui/module_modSettings.h"
#include "ui/widgets.h"

#include <QDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

namespace qorda::modInformation {
namespace {

constexpr QColor bandColour(47, 71, 99);
constexpr QColor lineColour(130, 155, 175);

/// Each box costs widgets and a request, and a script can name any number of authors.
constexpr qsizetype mostAuthors = 100;
constexpr qsizetype longestDescription = 50'000;

// Empty until loadLayout() succeeds. Every opening changes this one tree, so the boxes of the
// previous mod have to be replaced, not added to.
std::optional<layout::Node> definition;

struct sourceLink {
    QString name;
    QString text;
    QString url;
};

QFont titleFont()
{
    return widgets::headingFont(1.8);
}

QFont authorFont()
{
    return widgets::headingFont(1.4);
}

// An ID of 0 means that there is no page to link to, so the list may be empty. The names also
// become control names, by which bindButtons() attaches the clicks.
QList<sourceLink> sourcesOf(const mods::mod& record)
{
    QList<sourceLink> sources;
    if (record.aux.vlnetID != 0) {
        sources.append({"source-doduze", deployment::values().communityName,
                        deployment::communityEntryPage(record.aux.vlnetID) + '/'});
    }
    if (record.aux.workshopID != 0)
        sources.append({"source-workshop", "Workshop", deployment::workshopItemPage(record.aux.workshopID)});
    return sources;
}

// The id is the author's index: the second author gets "image-1", "author-1" and "role-1".
// showAuthors() has to count in the same way to find them.
layout::Node authorBox(const mods::author& author, const QString& id)
{
    const QString side = QString::number(avatarSize.width());
    const auto line = [](const QString& name, const QString& text) {
        return layout::Node{"text", {{"name", name}, {"text", text}, {"elide", "240"}}};
    };
    const layout::Node picture{"image", {{"name", "image-" + id}, {"width", side}, {"height", side}}};
    const layout::Node texts{
        "vbox", {{"spacing", "0"}}, {line("author-" + id, author.name), line("role-" + id, author.role)}};
    const layout::Node centredTexts{"container", {{"place", "center"}}, {texts}};
    return {"container",
            {{"minwidth", "200"}},
            {{"hbox", {{"spacing", "10"}, {"grow", "2"}}, {picture, centredTexts}}}};
}

// Assigning the children drops what the last opening put there. If the layout has no such box,
// nothing is inserted.
void refill(const QString& boxId, std::vector<layout::Node> children)
{
    if (layout::Node* box = definition->find("id", boxId))
        box->children = std::move(children);
}

void insertAuthorsAndSources(const QList<mods::author>& authors, const QList<sourceLink>& sources)
{
    std::vector<layout::Node> boxes;
    for (qsizetype index = 0; index < authors.size(); ++index)
        boxes.push_back(authorBox(authors[index], QString::number(index)));
    refill("infoBoxAuthors", std::move(boxes));

    std::vector<layout::Node> links;
    for (const sourceLink& source : sources)
        links.push_back({"link", {{"name", source.name}, {"text", source.text}}});
    refill("infoBoxSources", std::move(links));
}

/// Does `use` with a fixed control; the rest of the window is built without one that the layout lacks.
template <class Control>
void with(const QWidget* window, const QString& name, const auto& use)
{
    if (auto* control = widgets::find<Control>(window, name))
        use(*control);
    else
        debugger::add("modInformation::modInfoShow() - Error: could not get gadget '", name, "'");
}

void paintBand(QLabel& label)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, bandColour);
    palette.setColor(QPalette::WindowText, Qt::white);
    label.setPalette(palette);
    // A label leaves its background unpainted by default, so the band's colour would not show
    // without this.
    label.setAutoFillBackground(true);
}

void showHeading(const QWidget* window, const mods::mod& record)
{
    with<QLabel>(window, "top", paintBand);
    with<QLabel>(window, "name", [&](QLabel& name) {
        paintBand(name);
        name.setFont(titleFont());
        name.setText(record.name + " (v" + record.version + ')');
    });
    with<QLabel>(window, "bar", [](QLabel& bar) {
        constexpr int lineHeight = 3;
        // One pixel of width is enough, as the label stretches the strip sideways. At a height of
        // 20, rows 0 to 16 get the band's colour and rows 17 to 19 the line's.
        QImage strip(1, bar.height(), QImage::Format_RGB32);
        strip.fill(bandColour);
        // The painter is a temporary, so painting has ended before the strip is handed on.
        QPainter(&strip).fillRect(0, strip.height() - lineHeight, 1, lineHeight, lineColour);
        bar.setScaledContents(true);
        widgets::showImage(&bar, strip);
    });
}

void showDetails(const QWidget* window, const mods::mod& record)
{
    const QString folder = mods::getModFolder(record.vlm_id, record.aux.type);
    with<QPlainTextEdit>(window, "description", [&](auto& editor) {
        editor.setPlainText(widgets::shortened(record.description, longestDescription));
    });
    with<QLabel>(window, "tags", [&](auto& label) { label.setText(mods::getTagsString(record)); });
    with<QLabel>(window, "size",
                 [&](auto& label) { label.setText(misc::printSize(misc::getDirectorySize(folder))); });
    with<QAbstractButton>(window, "folder", [&](auto& link) {
        link.setText(record.vlm_id);
        // Captured by value, as the click comes after this function has returned.
        const auto folderLinkClick = [folder] { shell::openLocal(folder); };
        widgets::onClick(window, "folder", folderLinkClick);
    });
}

void showAuthors(const QWidget* window, const QList<mods::author>& authors)
{
    // Looked up and scaled at the first call only, so the images have to be loaded before the
    // first window opens.
    static const QImage defaultAvatar =
        images::images.value("avatar").scaled(avatarSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    for (qsizetype index = 0; index < authors.size(); ++index) {
        const QString id = QString::number(index);
        with<QLabel>(window, "author-" + id, [](auto& name) { name.setFont(authorFont()); });
        with<QLabel>(window, "image-" + id, [&](QLabel& label) {
            // Shown before the request is made, so that even an immediate answer replaces the
            // default and not the other way round.
            widgets::showImage(&label, defaultAvatar);
            // The window may be closed before the answer comes. The QPointer is null by then, and
            // the avatar is dropped.
            requestAvatar(authors[index], [picture = QPointer(&label)](const QImage& avatar) {
                if (picture)
                    widgets::showImage(picture, avatar);
            });
        });
    }
}

void bindButtons(QDialog* window, const mods::mod& record, const QList<sourceLink>& sources)
{
    // The game folder is fixed when the window opens, so a later change of the folder in use does
    // not affect this button.
    const auto GadgetButtonModSettings = [window, record, game = mods::GameFolder::inUse()] {
        // The settings window gets this window's parent, not this window: it would otherwise be
        // deleted as a child when this one closes.
        modSettings::modSettingsShow(record, window->parentWidget(), game);
        window->close();
    };
    with<QPushButton>(window, "modSettings", [&](QPushButton& button) {
        button.setEnabled(!record.settings.isEmpty());
        widgets::onClick(window, "modSettings", GadgetButtonModSettings);
    });
    for (const sourceLink& source : sources) {
        const auto sourceLinkClick = [url = source.url] { shell::openWebPage(url); };
        widgets::onClick(window, source.name, sourceLinkClick);
    }
}

} // namespace

void loadLayout()
{
    definition = layout::load("modInfo");
    if (!definition)
        debugger::add("modInfo:: - ERROR (XML): could not read window definition");
}

bool modInfoShow(const mods::mod& record, QWidget* parent)
{
    debugger::add("modInformation::modInfoShow()");
    if (!definition)
        return false;

    // The boxes and their later filling both use this shortened list, which keeps their indexes
    // equal. With fewer authors than the limit, mid() gives them all.
    const QList<mods::author> authors = record.authors.mid(0, mostAuthors);
    const QList<sourceLink> sources = sourcesOf(record);
    insertAuthorsAndSources(authors, sources);
    // Owned here until it is shown, so that a failed build deletes the unfinished dialog on
    // return.
    auto window = std::make_unique<QDialog>(parent);
    if (const layout::Outcome built = layout::build(*definition, "modInfo", *window); !built) {
        debugger::add("modInformation::modInfoShow() - Error: ", built.error);
        return false;
    }

    showHeading(window.get(), record);
    showDetails(window.get(), record);
    showAuthors(window.get(), authors);
    bindButtons(window.get(), record, sources);

    layout::fitToContent(*window);
    // From here on closing deletes the dialog, which is why the pointer gives up its ownership
    // below.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window.release()->show();
    return true;
}

} // namespace qorda::modInformation
