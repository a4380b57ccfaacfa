/*
 * Lets the player edit a mod's settings in a grid with a row for each, and writes them to
 * "settings.lua". The constructor plans the rows, build() turns them into controls, and fill()
 * finds these and puts the values in, so the three have to run in this order. A row and its value
 * share one index in m_rows and m_values. What the player enters stays in the controls until
 * save() merges it into m_values, and the window closes only if the file could be written.
 */
#include "ui/module_modSettings.h"

#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "library/lua/module_modSettings_values.h"
#include "ui/dialogs.h"
#include "ui/layout_builder.h"
#include "ui/module_misc_lists.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>

#include <algorithm>
#include <memory>

namespace qorda::modSettings {
namespace {

constexpr qsizetype mostVisibleChoices = 6;
/// A script can declare any number of settings, each with a huge picture. Those that get no row keep their
/// values.
constexpr qsizetype mostRows = 500;
constexpr std::chrono::seconds timeForPictures(5);
const QString widestText = "320";

QFont titleFont()
{
    return widgets::headingFont(1.4);
}

/// One setting as the window shows it.
struct Row {
    mods::modLuaSetting setting;
    QString id; ///< What the names of its controls end in: the setting's name, made unique.
    QImage picture;
    QWidget* control = nullptr;
};

QList<Row> planRows(const mods::mod& record, const QString& folder)
{
    QList<Row> rows;
    QSet<QString> taken;
    // The time is checked before each picture, so one that is already being read can run past it.
    // The rows after that go without a picture but are still made.
    const QDeadlineTimer deadline(timeForPictures);
    for (const mods::modLuaSetting& setting : record.settings.mid(0, mostRows)) {
        // Settings may share a name, but controls are found by theirs. Three settings called "a"
        // get the ids "a", "a#1" and "a#2"; the loop goes on while the result is taken too.
        QString id = setting.name;
        while (taken.contains(id))
            id += '#' + QString::number(rows.size());
        taken.insert(id);
        rows.append({setting, id, deadline.hasExpired() ? QImage() : loadPicture(folder, setting)});
    }
    return rows;
}

// A checkbox carries the setting's name as its own text, which is why its row gets no label. Any
// type other than boolean and table, numbers included, gets a text field.
layout::Node valueNode(const Row& row)
{
    const mods::modLuaSetting& setting = row.setting;
    const QString name = "value-" + row.id;
    if (setting.type == "boolean")
        return {"checkbox", {{"name", name}, {"text", setting.name}, {"elide", widestText}}};
    if (setting.type == "table")
        return {setting.multiSelect ? "choicelist" : "combobox", {{"name", name}}};
    return {"string", {{"name", name}}};
}

/// Four columns: picture, label, value and default button. The first two go to whichever of them there is.
void addRowNodes(std::vector<layout::Node>& cells, const Row& row)
{
    const bool hasPicture = !row.picture.isNull();
    const bool hasLabel = row.setting.type != "boolean";
    // Picture and label take a column each, and one that is alone takes both. With neither, an
    // empty cell of span 2 fills the place, or the value would slide into the first column.
    const QString span = hasPicture && hasLabel ? "1" : "2";
    std::vector<layout::Node> rowCells;
    if (hasPicture) {
        rowCells.push_back({"image",
                            {{"name", "image-" + row.id},
                             {"width", QString::number(row.picture.width())},
                             {"height", QString::number(row.picture.height())},
                             {"span", span}}});
    }
    if (hasLabel) {
        rowCells.push_back({"text",
                            {{"name", "name-" + row.id},
                             {"text", row.setting.name + ':'},
                             {"align", "right"},
                             {"elide", widestText},
                             {"span", span}}});
    }
    if (!hasPicture && !hasLabel)
        rowCells.push_back({"empty", {{"span", span}}});
    rowCells.push_back(valueNode(row));
    rowCells.push_back({"button", {{"name", "default-" + row.id}, {"key", "mod_settings/default"}}});
    // A grid makes a row no taller than the least of its cells' greatest heights. Stretched, a button of
    // fixed height would squeeze the list beside it under the next row whenever the rows have to scroll.
    for (layout::Node& cell : rowCells) {
        cell.attributes.insert("place", "middle");
        cells.push_back(std::move(cell));
    }
}

// Goes by the kind of control, and leaves the members that do not belong to it at their defaults.
// A combo box without a current choice gives an empty selection.
Value shownValue(const Row& row)
{
    if (const auto* box = qobject_cast<QCheckBox*>(row.control))
        return {.ticked = box->isChecked()};
    if (const auto* field = qobject_cast<QLineEdit*>(row.control))
        return {.text = field->text()};

    Value value;
    if (const auto* combo = qobject_cast<QComboBox*>(row.control); combo && combo->currentIndex() >= 0)
        value.selected = {combo->currentIndex()};
    if (const auto* list = qobject_cast<QListWidget*>(row.control)) {
        for (const QModelIndex& choice : list->selectionModel()->selection().indexes())
            value.selected.append(choice.row());
        // The selection lists its ranges in the order they were made. Sorted, the choices come out
        // in the order of the list, whichever was clicked first.
        std::ranges::sort(value.selected);
    }
    return value;
}

void showValue(const Row& row, const Value& value)
{
    if (auto* box = qobject_cast<QCheckBox*>(row.control))
        box->setChecked(value.ticked);
    if (auto* field = qobject_cast<QLineEdit*>(row.control))
        field->setText(value.text);
    // An empty selection becomes -1, which leaves the combo box without a choice, as shownValue()
    // reads it back.
    if (auto* combo = qobject_cast<QComboBox*>(row.control))
        combo->setCurrentIndex(static_cast<int>(value.selected.value(0, -1)));
    if (auto* list = qobject_cast<QListWidget*>(row.control)) {
        // One by one, or in place of a selection, the time would grow with the square of their number.
        QItemSelection selection;
        for (const qsizetype index : value.selected)
            selection.append(QItemSelectionRange(list->model()->index(static_cast<int>(index), 0)));
        list->clearSelection();
        list->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
}

// Has to run before showValue(), which can only select choices that are already there. Checkboxes
// and text fields are left alone.
void addChoices(const Row& row)
{
    QStringList texts;
    for (const mods::tableValue& choice : row.setting.tableValues)
        texts.append(widgets::singleLine(choice.text));

    if (auto* combo = qobject_cast<QComboBox*>(row.control))
        combo->addItems(texts);
    if (auto* list = qobject_cast<QListWidget*>(row.control)) {
        // An empty list still gets the height of one row, and a long one scrolls: 3 choices give 3
        // rows, 40 give 6. The frame is added for the top and the bottom edge.
        const auto visible = static_cast<int>(std::clamp<qsizetype>(texts.size(), 1, mostVisibleChoices));
        list->addItems(texts);
        list->setFixedHeight(misc::getDefaultRowHeight(misc::ListKind::singleColumn) * visible +
                             2 * list->frameWidth());
    }
}

void keepInRange(const Row& row, Force force)
{
    if (row.setting.type != "number")
        return;
    const QString typed = shownValue(row).text;
    // A text that is already valid is not set again, as that would move the cursor to its end.
    if (const QString valid = validateNumber(row.setting, typed, force); valid != typed)
        showValue(row, {.text = valid});
}

class Window : public QDialog {
public:
    // The rows are planned from the members, as `folder` has been moved from by then. m_record and
    // m_folder therefore have to stay declared before m_rows.
    Window(const mods::mod& record, QString folder, QWidget* parent)
        : QDialog(parent), m_record(record), m_folder(std::move(folder)), m_rows(planRows(record, m_folder))
    {
    }

    layout::Outcome build(layout::Node& document)
    {
        layout::Node* grid = document.find("id", "settings");
        if (!grid)
            return {"the layout has no place for the settings"};
        misc::clearXMLNode(*grid);
        for (const Row& row : std::as_const(m_rows))
            addRowNodes(grid->children, row);
        debugger::add("modSettings::modSettingsShow() - open window...");
        return layout::build(document, "modSettings", *this);
    }

    // Runs after build(), which creates the controls that are looked up here.
    void fill()
    {
        setWindowTitle(locale::get("mod_settings", "title") + ": " + widgets::singleLine(m_record.name));
        auto* heading = widgets::find<QLabel>(this, "name");
        heading->setFont(titleFont());
        heading->setText(m_record.name);

        // The values have to be there before the rows are filled, as fillRow() reads them by
        // index.
        m_values = initialValues(m_folder, m_record.settings);
        for (qsizetype index = 0; index < m_rows.size(); ++index)
            fillRow(index);

        widgets::onClick(this, "save", [this] { save(); });
        widgets::onClick(this, "cancel", [this] { close(); });
        // Qt tells Return from the keypad's Enter, so each needs its own shortcut. A shortcut
        // takes the key before the dialog can press its default button with it.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            new QShortcut(key, this, [this] { returnPressed(); });
    }

private:
    void fillRow(qsizetype index)
    {
        Row& row = m_rows[index];
        const Value& value = m_values[index];
        row.control = widgets::find(this, "value-" + row.id);
        row.control->setToolTip(widgets::plainToolTip(row.setting.description));
        if (!row.picture.isNull())
            widgets::showImage(widgets::find<QLabel>(this, "image-" + row.id), row.picture);
        addChoices(row);
        showValue(row, value);

        // When the field is left, not at every key: on the way to "45", a minimum of 10 would make "105".
        const auto numberChanged = [row] { keepInRange(row, Force::no); };
        // Both lambdas copy the row, so its control has to be set before they are made.
        const auto GadgetButtonDefault = [this, row, index] {
            // Stored as well as shown, because save() takes m_values for what the control was last
            // given.
            m_values[index] = defaultValue(row.setting, shownValue(row));
            showValue(row, m_values[index]);
        };
        if (const auto* field = qobject_cast<QLineEdit*>(row.control))
            connect(field, &QLineEdit::editingFinished, this, numberChanged);
        widgets::onClick(this, "default-" + row.id, GadgetButtonDefault);
    }

    /// Return tidies a number; it does not save.
    void returnPressed() const
    {
        // With the focus on a button no row matches, and nothing happens.
        if (const auto row = std::ranges::find(m_rows, focusWidget(), &Row::control); row != m_rows.end())
            keepInRange(*row, Force::yes);
    }

    void save()
    {
        // Stops at the last row, so the values of settings beyond mostRows are passed on as they
        // were loaded.
        for (qsizetype index = 0; const Row& row : std::as_const(m_rows)) {
            // Comes before the value is read, so that a number is saved as the player then sees
            // it, in its valid form.
            keepInRange(row, Force::yes);
            m_values[index] = keepingBytes(m_values[index], shownValue(row));
            ++index;
        }
        // After a failure the window stays open, with everything that the player entered.
        if (writeSettingsLua(m_folder, m_record.settings, m_values))
            close();
        else
            dialogs::reportUnwritable(this, locale::get("mod_settings", "title"), m_folder + "settings.lua");
    }

    // A copy, so the window does not depend on the caller's record.
    mods::mod m_record;
    QString m_folder;
    QList<Row> m_rows;
    QList<Value> m_values; ///< What the window last put into each setting's control.
};

} // namespace

bool modSettingsShow(const mods::mod& record, QWidget* parent, const mods::GameFolder& game)
{
    debugger::add("modSettings::modSettingsShow()");
    if (record.settings.isEmpty())
        return false;

    // Read anew for each window, since build() puts this mod's rows into it.
    auto document = layout::load("modSettings");
    if (!document) {
        debugger::add("modSettings::modSettingsShow() - ERROR (XML): could not read window definition");
        return false;
    }
    auto window = std::make_unique<Window>(record, game.modFolder(record.vlm_id, record.aux.type), parent);
    if (const layout::Outcome built = window->build(*document); !built) {
        debugger::add("modSettings::modSettingsShow() - Error: ", built.error);
        return false;
    }

    window->fill();
    layout::fitToContent(*window);
    // Closing now deletes the window, so the smart pointer has to let go of it. Until here it
    // deletes a window that could not be built.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window.release()->show();
    return true;
}

} // namespace qorda::modSettings
