/*
 * Shows the program's settings in a dialog, stores them on save and applies them to the running
 * program or restarts it. Plain settings go through the `bindings` table, which showSetting() and
 * storeSetting() read in opposite directions; the game folder and the language are handled by
 * themselves. create() builds the window and must come before show(), which fills that same window
 * anew each time. updateGadgets() allows saving only for a usable folder, and close() ends the
 * program when the folder in use is not usable. The language list is filled by
 * locale::listAvailable() at the end.
 */
#include "ui/module_windowSettings.h"

#include "foundation/module_aes.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "foundation/module_registry.h"
#include "foundation/module_settings.h"
#include "library/module_mods_backups.h"
#include "library/module_mods_cache.h"
#include "library/module_mods_queue.h"
#include "online/module_repository_loader.h"
#include "ui/dialogs.h"
#include "ui/layout_builder.h"
#include "ui/program_control.h"
#include "ui/widgets.h"
#include "ui/widgets_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

namespace qorda::windowSettings {
namespace {

constexpr QColor goodColour(0, 100, 0);
constexpr QColor badColour(255, 0, 0);

enum class Kind { flag, colour, text, password };

/// A control that shows one key of the settings file.
struct Binding {
    const char* control;
    // Decides as which class the control is fetched, so it must match the layout: a check box for
    // a flag, a ColourButton for a colour, a line edit for text and password.
    Kind kind;
    // Colours are read and written by their key alone; for the other kinds the group is passed
    // along.
    const char* group;
    const char* key;
};

constexpr Binding bindings[] = {
    {"miscVersionCheck", Kind::flag, "", "compareVersion"},
    {"miscBackupAfterInstall", Kind::flag, "backup", "after_install"},
    {"miscBackupBeforeUpdate", Kind::flag, "backup", "before_update"},
    {"miscBackupBeforeUninstall", Kind::flag, "backup", "before_uninstall"},
    {"colorModUpToDate", Kind::colour, "color", "mod_up_to_date"},
    {"colorModUpdateAvailable", Kind::colour, "color", "mod_update_available"},
    {"colorModLuaError", Kind::colour, "color", "mod_lua_error"},
    {"colorModHidden", Kind::colour, "color", "mod_hidden"},
    {"proxyEnabled", Kind::flag, "proxy", "enabled"},
    {"proxyServer", Kind::text, "proxy", "server"},
    {"proxyUser", Kind::text, "proxy", "user"},
    {"proxyPassword", Kind::password, "proxy", "password"},
    {"integrateRegisterProtocol", Kind::flag, "integration", "register_protocol"},
    {"integrateRegisterContextMenu", Kind::flag, "integration", "register_context_menu"},
};

QDialog* window = nullptr;

template <class Control = QWidget>
Control* control(const QString& name)
{
    return widgets::find<Control>(window, name);
}

QLineEdit* pathField()
{
    return control<QLineEdit>("installationPath");
}

void showSetting(const Binding& binding)
{
    const auto& [name, kind, group, key] = binding;
    switch (kind) {
    case Kind::flag:
        // Any number but 0 shows as ticked, and saving writes 1: a stored 5 becomes 1.
        return control<QCheckBox>(name)->setChecked(settings::getInteger(group, key) != 0);
    case Kind::colour:
        return control<widgets::ColourButton>(name)->setColour(settings::getColour(key));
    case Kind::text:
        return control<QLineEdit>(name)->setText(settings::getString(group, key));
    case Kind::password:
        // The file holds the password encrypted. Reading and storing must stay each other's
        // inverse, or each save would change the password.
        return control<QLineEdit>(name)->setText(aes::decryptString(settings::getString(group, key)));
    }
}

bool storeSetting(const Binding& binding)
{
    const auto& [name, kind, group, key] = binding;
    switch (kind) {
    case Kind::flag:
        return settings::setInteger(group, key, control<QCheckBox>(name)->isChecked() ? 1 : 0);
    case Kind::colour:
        return settings::setColour(key, control<widgets::ColourButton>(name)->colour());
    case Kind::text:
        return settings::setString(group, key, control<QLineEdit>(name)->text());
    case Kind::password:
        return settings::setString(group, key, aes::encryptString(control<QLineEdit>(name)->text()));
    }
    // Each kind returns above, so only a value outside the enumeration gets here, and it counts as
    // not stored.
    return false;
}

const char* statusKey(misc::GameFolderCheck check)
{
    if (check == misc::GameFolderCheck::usable)
        return "success";
    // Whatever is neither usable nor merely unwritable is reported as not found.
    return check == misc::GameFolderCheck::notWritable ? "failed" : "not_found";
}

void updateGadgets()
{
    const misc::GameFolderCheck check = misc::checkGameDirectory(pathField()->text());
    const bool usable = check == misc::GameFolderCheck::usable;
    control("save")->setEnabled(usable);

    auto* status = control<QLabel>("installationTextStatus");
    QPalette palette = status->palette();
    // The palette is a copy, so the colour shows only after setPalette(). The label's background
    // goes into the choice to keep the text legible on it.
    palette.setColor(QPalette::WindowText,
                     widgets::readableOn(palette.window().color(), usable ? goodColour : badColour));
    status->setPalette(palette);
    status->setText(locale::get("settings", statusKey(check)));

    // Disabling stops the typing only. The texts stay and are saved as well, so the proxy can be
    // turned off without losing its details.
    for (const char* field : {"proxyServer", "proxyUser", "proxyPassword"})
        control(field)->setEnabled(control<QCheckBox>("proxyEnabled")->isChecked());
}

void GadgetButtonAutodetect()
{
    debugger::add("windowSettings::GadgetButtonAutodetect()");
    const QString folder = registry::findGameFolder();
    if (folder.isEmpty()) {
        debugger::add("windowSettings::GadgetButtonAutodetect() - did not found any VL installation");
        return;
    }
    debugger::add("windowSettings::GadgetButtonAutodetect() - found {", folder, "}");
    pathField()->setText(folder);
    // setText() reports a change only when the text differs; this call refreshes the status even
    // if the folder found was already in the field.
    updateGadgets();
}

void GadgetButtonBrowse()
{
    const dialogs::FileRequest request{"Velmora Installation Path", pathField()->text()};
    dialogs::pickFolder(window, request, [](const QString& folder) {
        pathField()->setText(folder);
        updateGadgets();
    });
}

// Changes the button alone. The setting is written on save, so cancelling drops the chosen colour.
void colorCanvasClick(widgets::ColourButton* canvas)
{
    dialogs::pickColour(window, canvas->colour(),
                        [canvas](const QColor& chosen) { canvas->setColour(chosen); });
}

void showBackupsMoving(bool moving)
{
    auto* button = control<QPushButton>("miscBackupFolderChange");
    button->setDisabled(moving);
    button->setText(widgets::literal(
        locale::get("settings", moving ? "backup_change_folder_wait" : "backup_change_folder")));
}

void moveBackupFolderThread(const QString& folder)
{
    mods::moveBackupFolder(folder);
    // Widgets may be touched only on the window thread, while this function runs on the worker.
    windowThread::post([] { showBackupsMoving(false); });
}

void GadgetButtonChangeBackupFolder()
{
    const dialogs::FileRequest request{locale::get("settings", "backup_change_folder"),
                                       mods::getBackupFolder()};
    dialogs::pickFolder(window, request, [](const QString& folder) {
        // The button is locked only if the thread has started, as otherwise nothing would unlock
        // it. A move that ends at once cannot unlock it too early: its post waits for the event
        // loop, which goes on only after this callback.
        showBackupsMoving(threads::start([folder] { moveBackupFolderThread(folder); }));
    });
}

QString chosenLanguage()
{
    // Without a selected entry the data is invalid. If the settings name a locale "xx" that is not
    // in the list, nothing is selected, "en" is returned, and saving counts as a change of
    // language.
    const QVariant code = control<QComboBox>("languageSelection")->currentData();
    return code.isValid() ? code.toString() : "en";
}

// The new settings are not applied to the running program, since they are already stored for the
// next start. The mod list is saved before the restart ends this run.
void restartForLanguage()
{
    dialogs::inform(window, "Restart QORDA", "QORDA will now restart to display the selected locale", [] {
        mods::saveList();
        programControl.restart();
    });
}

void applyAndClose(const QString& folder)
{
    // The proxy is set up before the repository is initialised, so that the repository starts with
    // the new values.
    main::initProxy();
    main::updateDesktopIntegration();
    // The folder in use may have come from the settings file with other separators, or without one at its
    // end: the same folder is not loaded again.
    if (folder != misc::path(main::gameDirectory.get()))
        mods::switchGameFolder(folder);
    repository::init();
    // accept() runs close(), which checks the folder in use. The switch must be done by then, or a
    // first setup would end the program although a usable folder was chosen.
    window->accept();
}

void GadgetButtonSave()
{
    const QString folder = misc::path(pathField()->text());
    const QString language = chosenLanguage();
    // Compared before the new locale is stored; afterwards the two would be equal and the restart
    // would be left out.
    const bool languageChanged = language != settings::getString("", "locale");

    // The first write that fails stops the rest. What was written before it stays in the settings.
    const bool stored = settings::setString("", "path", folder) &&
                        settings::setString("", "locale", language) &&
                        std::ranges::all_of(bindings, storeSetting);
    // The window stays open with the edits, which would otherwise be lost without a word.
    if (!stored)
        dialogs::reportUnwritable(window, locale::get("settings", "title"), settings::filename());
    else if (languageChanged)
        restartForLanguage();
    else
        applyAndClose(folder);
}

// Runs after saving and after cancelling, and looks at the folder in use instead of the field.
// Cancelling is thus harmless with a usable folder, but ends the program when none has been set.
void close()
{
    if (misc::checkGameDirectory(main::gameDirectory.get()) != misc::GameFolderCheck::usable) {
        debugger::add("windowSettings() - gameDirectory not correct or not set - exit QORDA now");
        programControl.exit();
    }
}

void bindEvents()
{
    widgets::onClick(window, "installationAutodetect", GadgetButtonAutodetect);
    widgets::onClick(window, "installationBrowse", GadgetButtonBrowse);
    widgets::onClick(window, "miscBackupFolderChange", GadgetButtonChangeBackupFolder);
    widgets::onClick(window, "save", GadgetButtonSave);
    widgets::onClick(window, "cancel", [] { window->reject(); });
    // Stays connected, unlike a single-shot connection, because the same window is shown again
    // later.
    QObject::connect(window, &QDialog::finished, window, close);
    QObject::connect(pathField(), &QLineEdit::textChanged, window, updateGadgets);
    QObject::connect(control<QCheckBox>("proxyEnabled"), &QCheckBox::toggled, window, updateGadgets);

    for (const Binding& binding : bindings) {
        if (binding.kind != Kind::colour)
            continue;
        // Fetched inside the loop and captured by value, so each handler keeps its own button.
        auto* canvas = control<widgets::ColourButton>(binding.control);
        widgets::onClick(window, binding.control, [canvas] { colorCanvasClick(canvas); });
    }
}

} // namespace

void create(QWidget* owner)
{
    const auto xml = layout::load("settings");
    if (!xml)
        dialogs::fatal("Critical Error", "Could not read window definition!");
    window = new QDialog(owner);
    if (!layout::build(*xml, "settings", *window))
        dialogs::fatal("Critical Error", "Could not open settings window!");
    bindEvents();
}

void show()
{
    debugger::add("windowSettings::show()");
    // Filling all controls again discards the edits of an earlier, cancelled visit.
    pathField()->setText(main::gameDirectory.get());
    std::ranges::for_each(bindings, showSetting);
    // Detection is for a missing folder only and does not replace one that is set.
    if (pathField()->text().isEmpty())
        GadgetButtonAutodetect();
    locale::listAvailable(*control<QComboBox>("languageSelection"), settings::getString("", "locale"));
    // Needed even though the controls report changes: when the window is shown again with the same
    // values, neither the path nor the proxy box sends a signal.
    updateGadgets();

    // Once the event loop runs the owner has its place, and the window can be centred over it.
    const auto deferredShow = [] {
        layout::fitToContent(*window);
        window->open();
        window->activateWindow();
    };
    windowThread::post(deferredShow);
}

} // namespace qorda::windowSettings

// False means that the languages could not be read, and the list is then empty. An empty result
// that was read still returns true.
bool qorda::locale::listAvailable(QComboBox& list, const QString& current)
{
    debugger::add("locale::listAvailable()");
    list.clear();
    const auto languages = availableLanguages();
    for (const auto& [code, name, flag] : languages.value_or(QList<Language>())) {
        // The entry for code "de" and name "Deutsch" reads "<de> Deutsch". The bare code is its
        // data, which findData() below and chosenLanguage() rely on.
        list.addItem(QPixmap::fromImage(flag), '<' + code + "> " + name, code);
        // Width and height grow separately: a size of 16x16 and a flag of 24x12 give 24x16, so no
        // flag has to be scaled down.
        list.setIconSize(list.iconSize().expandedTo(flag.size()));
    }
    // An unlisted code gives -1, which leaves the box without a selection.
    list.setCurrentIndex(list.findData(current));
    return languages.has_value();
}
