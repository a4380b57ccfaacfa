/*
 * Lists the mod backups in a tree, one node per mod with its backups below, and restores or
 * deletes the ticked ones. The ticks in the tree are the only record of the choice, and
 * `tickedBackups` reads them for the buttons' state and for the actions. The tree is rebuilt when
 * its tab comes up, when the filter changes and after a deletion; a rebuild drops the ticks.
 */
#include "ui/module_windowMain_backups.h"

#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "library/module_mods_backups.h"
#include "library/module_mods_queue.h"
#include "ui/module_windowMain.h"
#include "ui/module_windowMain_menus.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <map>

namespace qorda::windowMain {
namespace {

// Position of the tab in "panel", counted from 0; it must follow the layout if tabs are moved.
constexpr int backupsTab = 2;
// Holds the file name on each backup's item, as the visible text does not contain it. The mods'
// nodes carry none.
constexpr int fileNameRole = Qt::UserRole;

using Backups = QList<mods::backupListEntry>;

QTreeWidget* backupTree()
{
    return control<QTreeWidget>("backupTree");
}

/// The file names of the ticked backups, mod by mod and newest first.
QList<QStringList> tickedBackups()
{
    QList<QStringList> groups;
    const QTreeWidget* tree = backupTree();
    for (int group = 0; group < tree->topLevelItemCount(); ++group) {
        const QTreeWidgetItem* node = tree->topLevelItem(group);
        QStringList ticked;
        for (int index = 0; index < node->childCount(); ++index) {
            if (node->child(index)->checkState(0) == Qt::Checked)
                ticked.append(node->child(index)->data(0, fileNameRole).toString());
        }
        // Mods without a tick are left out, so each group has at least one name and callers may
        // use `first()`.
        if (!ticked.isEmpty())
            groups.append(ticked);
    }
    return groups;
}

void updateBackupButtons()
{
    const bool haveGame = mods::GameFolder::inUse().isSet();
    const bool anyTicked = haveGame && !tickedBackups().isEmpty();
    backupTree()->setEnabled(haveGame);
    control("backupFolder")->setEnabled(haveGame);
    control("backupRestore")->setEnabled(anyTicked);
    control("backupDelete")->setEnabled(anyTicked);
}

QString describe(const mods::backupInfo& backup, const QString& gap)
{
    // With the name "Trees", version "1.2" and a gap of one space this gives "Trees v1.2 (...)",
    // the size in the brackets. An empty version drops the "v" too.
    const QString version = backup.version.isEmpty() ? QString() : " v" + backup.version;
    return widgets::singleLine(backup.name + version) + gap + '(' + misc::printSize(backup.size) + ')';
}

QString timePrefix(const mods::backupInfo& backup)
{
    // 0 means that no time is known; formatted, it would show as the first of January 1970. A time
    // of 1700000000 becomes "[14.11. 22:13] ", in UTC and without the year.
    if (backup.time == 0)
        return {};
    return '[' + QDateTime::fromSecsSinceEpoch(backup.time, Qt::UTC).toString("dd.MM. HH:mm") + "] ";
}

void addGroup(QTreeWidget* tree, Backups backups)
{
    // `tickedBackups` keeps this order, and `GadgetBackupRestore` relies on it when it takes the
    // first name. The group must not be empty, which holds because `updateBackupList` creates one
    // only to append to it.
    std::ranges::stable_sort(backups, std::greater(), &mods::backupInfo::time);
    const bool several = backups.size() > 1;
    auto* node = new QTreeWidgetItem(
        {several ? QString::number(backups.size()) + ' ' + locale::get("main", "backup_files")
                 : describe(backups.first(), "    ")});
    // Ticks go from a mod's node to its backups and back by themselves.
    node->setFlags(node->flags() | Qt::ItemIsAutoTristate);
    for (const mods::backupListEntry& backup : backups) {
        auto* item = new QTreeWidgetItem(node, {timePrefix(backup) + describe(backup, " ")});
        item->setData(0, fileNameRole, backup.filename);
        // An item shows a check box only once it has a check state.
        item->setCheckState(0, Qt::Unchecked);
    }
    // Added when complete, so that filling the node emits no `itemChanged`. Expanding has to wait
    // until then, as it has no effect on an item outside a tree.
    tree->addTopLevelItem(node);
    node->setExpanded(several);
}

void updateBackupList()
{
    // In the order of the ids ignoring case, yet ids that differ in case are different mods.
    std::map<std::pair<QString, QString>, Backups> byId;
    // Backups that the filter leaves out get no item, so they cannot be ticked and neither
    // restoring nor deleting reaches them.
    for (const mods::backupListEntry& backup :
         mods::getBackupList(control<QLineEdit>("backupFilter")->text()))
        byId[{backup.vlm_id.toLower(), backup.vlm_id}].append(backup);

    QTreeWidget* tree = backupTree();
    tree->clear();
    for (const auto& [id, backups] : byId)
        addGroup(tree, backups);
    // Clearing and adding nodes emits no `itemChanged`, so the buttons need this call.
    updateBackupButtons();
}

void GadgetBackupRestore()
{
    const QString folder = mods::getBackupFolder();
    if (folder.isEmpty())
        return;
    // Restores just the newest ticked backup of each mod: with those of 1 May and 3 May ticked,
    // the one of 3 May. The name is appended directly, so the folder must end in a separator.
    for (const QStringList& ofOneMod : tickedBackups())
        mods::restore(folder + ofOneMod.first());
}

void GadgetBackupDelete()
{
    // Unlike restoring, this takes every ticked backup of a mod. The names are collected before
    // the first deletion.
    for (const QStringList& ofOneMod : tickedBackups())
        std::ranges::for_each(ofOneMod, mods::deleteBackup);
    updateBackupList();
}

void tickAll(Qt::CheckState state)
{
    QTreeWidget* tree = backupTree();
    // Otherwise each changed item would make `updateBackupButtons` walk the tree; now it runs once
    // at the end. The view still repaints, because the model's own signals are not blocked.
    const QSignalBlocker silence(tree);
    for (int group = 0; group < tree->topLevelItemCount(); ++group)
        tree->topLevelItem(group)->setCheckState(0, state);
    updateBackupButtons();
}

void GadgetBackupCheckAll()
{
    tickAll(Qt::Checked);
}

void GadgetBackupUncheckAll()
{
    tickAll(Qt::Unchecked);
}

void GadgetBackupExpandAll()
{
    backupTree()->expandAll();
}

void GadgetBackupCollapseAll()
{
    backupTree()->collapseAll();
}

void GadgetBackupFilterReset()
{
    auto* filter = control<QLineEdit>("backupFilter");
    // The direct call below replaces the one that `textChanged` would cause, and also refreshes
    // the list when the filter was already empty.
    const QSignalBlocker silence(filter);
    filter->clear();
    updateBackupList();
}

void GadgetPanel(int tab)
{
    if (tab == backupsTab)
        updateBackupList();
}

constexpr std::pair<const char*, void (*)()> buttons[] = {
    // These reach the files.
    {"backupRestore", GadgetBackupRestore},
    {"backupDelete", GadgetBackupDelete},
    {"backupFolder", showBackupFolder},
    // These change only what the tree shows.
    {"backupExpand", GadgetBackupExpandAll},
    {"backupCollapse", GadgetBackupCollapseAll},
    {"backupCheck", GadgetBackupCheckAll},
    {"backupClear", GadgetBackupUncheckAll},
    {"backupFilterReset", GadgetBackupFilterReset},
};

} // namespace

void createBackupsTab()
{
    for (const auto& [name, handler] : buttons)
        widgets::onClick(window, name, handler);
    QObject::connect(control<QTabWidget>("panel"), &QTabWidget::currentChanged, window, GadgetPanel);
    QObject::connect(control<QLineEdit>("backupFilter"), &QLineEdit::textChanged, window, updateBackupList);
    QObject::connect(backupTree(), &QTreeWidget::itemChanged, window, updateBackupButtons);
    // No signal has come yet, so this sets the starting state: nothing is ticked, and restoring
    // and deleting are off.
    updateBackupButtons();
}

} // namespace qorda::windowMain
