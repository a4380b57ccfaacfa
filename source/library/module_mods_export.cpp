/*
 * Writes the installed mods as a text table or a web page and opens the result. Both exports build
 * their whole content in memory from allMods() and pass it to writeAndOpen(), which stores it as
 * UTF-8. For the page, the texts of a mod's record go through escaped(), directly or by way of
 * link(), before they join the markup.
 */
#include "library/module_mods_export.h"

#include "foundation/deployment.h"
#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_main.h"
#include "foundation/shell.h"
#include "foundation/text.h"
#include "library/module_mods.h"

namespace qorda::mods {
namespace {

// Ends with the table, body and html elements still open; exportListHTML() closes them. The
// heading row has three columns, which tableRow() must match.
constexpr const char* pageStart =
    "<!DOCTYPE html>\r\n"
    "<html><head><meta charset='utf-8' /><meta name='Author' content='QORDA' />"
    "<title>QORDA Modification List Export</title><style>"
    "h1 {color: #fff; text-align: center; width: 100%; margin: 5px 0px; padding: 10px; background: #831555} "
    "table {width: 60%; min-width: 640px; background: #fff; padding: 0px; margin: 5px auto; "
    "border-collapse: collapse; border-spacing: 0px; border: 1px solid; border-color: RGBA(0, 0, 0, .2); "
    "box-shadow: 3px 3px 3px RGBA(0, 0, 0, .2); } "
    "td { padding: 5px; text-align: left; vertical-align: middle; border: none; } "
    "th { padding: 5px; text-align: center; vertical-align: moddle; border: none; font-weight: bold; "
    "font-size: 1.1em; border: none;background: #413e39; color: #fff } "
    "tr {border: none;} "
    "table tr:Not(:last-child) { border-style: solid; border-width: 0px 0px 1px 0px; "
    "border-color: RGBA(0, 0, 0, .2); } "
    "table > tr:first-child > th { } "
    "table tr:nth-child(even) td, table tr:nth-child(even) th { background: RGBA(0, 0, 0, .04); } "
    "table tr:hover td { background: RGBA(0, 0, 0, .06) !important; } "
    "footer { width: 100%; margin: 20px 0px; padding: 5px; border-top: 1px solid #413e39; text-align: right; "
    "font-size: small; color: rgba(65,62,57,.5); transition: color .5s ease-in-out } "
    "footer:hover { color: #413e39; } "
    "footer article { width: 60%; min-width: 640px; margin: 0px auto; padding: 0px; } "
    "a { color: inherit; } "
    "a:hover { color: #831555; } "
    "</style></head><body><h1>List of Modifications</h1>"
    "<table><tr><th>Modification</th><th>Version</th><th>Author</th></tr>";

QString escaped(const QString& text)
{
    // toHtmlEscaped() leaves the single quote alone, but link() sets its address between single
    // quotes, where one would end the attribute. The quote is replaced last, so that the ampersand
    // of its own code is not escaped again: "Tom's" becomes "Tom&#39;s".
    return text.toHtmlEscaped().replace(u'\'', "&#39;");
}

/// The text alone unless the address is a web address.
QString link(const QString& address, const QString& text)
{
    if (!text::isWebAddress(address))
        return escaped(text);
    return "<a href='" + escaped(address) + "'>" + escaped(text) + "</a>";
}

QString tableRow(const mod& record)
{
    QStringList authors;
    // A vlnetId of 0 stands for no account, so no page address is built for it.
    for (const author& entry : record.authors)
        authors.append(
            link(entry.vlnetId != 0 ? deployment::communityUserPage(entry.vlnetId) : QString(), entry.name));
    return "<tr><td>" + link(getWebPage(record), record.name) + "</td><td>" + escaped(record.version) +
           "</td><td>" + authors.join(", ") + "</td></tr>";
}

bool writeAndOpen(const char* procedure, const QString& file, const QString& content)
{
    debugger::add(procedure, "(", file, ")");
    // Opened after the file has been replaced successfully. The result tells about the writing
    // alone, not whether the file could be opened.
    if (!files::replace(file, content.toUtf8())) {
        debugger::add(procedure, "() - ERROR: cannot create file {", file, "}");
        return false;
    }
    shell::openLocal(file);
    return true;
}

} // namespace

bool exportListTXT(const QString& file)
{
    QString content;
    // One line for each mod with tabs between the columns and a "v" before the version: name, tab,
    // "v1.2", tab, authors.
    for (const mod& record : allMods())
        content += record.name + "\tv" + record.version + '\t' + getAuthorsString(record) + "\r\n";
    content += "\r\nCreated with QORDA " + main::version;
    return writeAndOpen("mods::exportListTXT", file, content);
}

bool exportListHTML(const QString& file)
{
    QString page = pageStart;
    for (const mod& record : allMods())
        page += tableRow(record);
    page += "</table><footer><article>Created with " + link(deployment::values().homeServer, "QORDA") + ' ' +
            main::version + " </article></footer></body></html>";
    return writeAndOpen("mods::exportListHTML", file, page);
}

} // namespace qorda::mods
