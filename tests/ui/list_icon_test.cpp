/*
 * Tests the list functions on a real table with two columns: sorting, resizing, colours and
 * editing. `define` turns the table into such a list and `fill` gives it rows; the tests then act
 * through simulated clicks and keys, or call the functions directly, and read back the visible
 * order. Several tests go through a series of states on the same table, so their steps depend on
 * the ones before. The sort order is also checked without a table, against a plain stable sort by
 * keys.
 */
#include "support/sandbox.h"
#include "ui/module_ListIcon.h"
#include "ui/module_ListIcon_sort.h"
#include "ui/player.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace qorda::test {
namespace {

using ListIcon::ColumnFlag;
using ListIcon::ListFlag;
using testing::ElementsAre;

/// A list of two columns, whose rows have their first cell as their data.
class ReportList : public Sandbox {
protected:
    void define(ListIcon::ListFlags flags = {})
    {
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        ListIcon::defineListGadget(&table, {{"Name", 100}, {"Other", 100}}, flags);
        table.show();
        settle();
    }

    void fill(const QStringList& names)
    {
        // Each call replaces the rows, so a test can fill the same table repeatedly.
        ListIcon::clearItems(&table);
        for (const QString& name : names)
            ListIcon::addItem(&table, ListIcon::atEnd, {.cells = {name, "other"}, .data = name});
    }

    std::pair<int, Qt::SortOrder> arrow() const
    {
        const QHeaderView& header = *table.horizontalHeader();
        return {header.sortIndicatorSection(), header.sortIndicatorOrder()};
    }

    /// Drags the right edge of a column's header and returns the width that the column has then.
    int widen(int column)
    {
        const QHeaderView& header = *table.horizontalHeader();
        // This is the last pixel inside the section, where the header takes hold of the edge.
        // Dragging it 20 pixels turns a width of 100 into 120.
        const QPoint edge(header.sectionViewportPosition(column) + header.sectionSize(column) - 1, 5);
        const QPoint further = edge + QPoint(20, 0);
        QTest::mousePress(table.windowHandle(), Qt::LeftButton, {}, header.mapTo(&table, edge));
        QTest::mouseMove(table.windowHandle(), header.mapTo(&table, further));
        QTest::mouseRelease(table.windowHandle(), Qt::LeftButton, {}, header.mapTo(&table, further));
        return table.columnWidth(column);
    }

    // An open cell editor is a line edit somewhere below the table.
    bool isEditing() const { return table.findChild<QLineEdit*>() != nullptr; }

    // Declared before `list` and `window`, which are built from it.
    QTableView table;
    const List list{table};
    const Window window{&table};
};

TEST_F(ReportList, SortsEachKindOfColumnByItsOwnRule)
{
    // Umlauts sort as two letters: "Äpfel" counts as "aepfel", between "adler" and "affe". In the
    // integer column "x" counts as 0, "%11" as binary 3 and "$F" as hexadecimal 15, which gives
    // -2, 0, 3, 9, 10, 15. With both number flags the integer rule wins, so 1.9 and 1.1 tie and
    // keep their order. It also wins over `sortTexts`.
    const struct {
        ListIcon::ListFlags listFlags;
        ListIcon::ColumnFlags columnFlags;
        QStringList before;
        QStringList after;
    } cases[] = {
        {{}, {}, {"Train B", "Train A", "train"}, {"train", "Train A", "Train B"}},
        {{}, {}, {"Affe", "Äpfel", "Adler", "Maßt", "Masse"}, {"Adler", "Äpfel", "Affe", "Masse", "Maßt"}},
        {{}, {}, {"Éb", "éa", "10", "9"}, {"10", "9", "éa", "Éb"}},
        {ListFlag::caseSensitive, {}, {"a", "B"}, {"B", "a"}},
        {{}, ColumnFlag::integer, {"10", "$F", "9", "x", "%11", "-2"}, {"-2", "x", "%11", "9", "10", "$F"}},
        {{}, ColumnFlag::decimal, {"1,5", "1.25", "abc"}, {"abc", "1.25", "1,5"}},
        {{},
         ListIcon::ColumnFlags(ColumnFlag::integer) | ColumnFlag::decimal,
         {"1.9", "1.1"},
         {"1.9", "1.1"}},
        {ListFlag::sortTexts, ColumnFlag::integer, {"10", "9"}, {"9", "10"}},
    };
    define();
    for (const auto& [listFlags, columnFlags, before, after] : cases) {
        fill(before);
        ListIcon::setColumnFlags(&table, 0, columnFlags);
        ListIcon::sortItems(&table, 0, listFlags);
        EXPECT_EQ(list.column(), after);
    }
    EXPECT_EQ(ListIcon::replaceUmlauts("Ärger, süß", ListIcon::UmlautMode::plainVowel), "Arger, suss");
}

TEST(ListSort, OrdersTextsAsTheirSortKeysCompare)
{
    // Plain and other texts side by side, with ties, shared beginnings, and units beyond the first plane.
    QStringList texts =
        QString("Old tram 12|old tram 12|Old Tram 2|OLD||Äpfel|apfel|Aepfel|Maße|masse|İstanbul|"
                "istanbul|Ǆemal|ǆemal|Zebra|zebra|a|\U0001F600|\uE000|ÀB|àb|Straße|STRASSE|"
                "[x]|_x|Ü|ue|Städtische Güterzug|STÄDTISCHE|Öl É|oel")
            .split(u'|');
    // Appended by itself, because a literal in the list above would end at the null character.
    texts.append(QString("a") + QChar(0) + "b");
    std::vector<ListIcon::rowItem> rows;
    for (const QString& text : texts)
        rows.push_back({.cells = {"first", text}, .sortText = text});
    // The missing cell counts as an empty text, and the sort text ties with another row's.
    rows.push_back({.cells = {"no second cell"}, .sortText = "Old tram 12"});

    for (const ListIcon::ListFlags direction : {ListFlag::ascending, ListFlag::descending}) {
        for (const ListIcon::ListFlags letterCase :
             {ListIcon::ListFlags(), ListIcon::ListFlags(ListFlag::caseSensitive)}) {
            const ListIcon::ListFlags flags = direction | letterCase;
            for (const bool bySortTexts : {false, true}) {
                std::vector<QString> keys;
                for (const ListIcon::rowItem& row : rows) {
                    // Sort texts are compared as they are, or in lower case, without the umlaut
                    // rules that `textSortKey` applies to cells.
                    keys.push_back(bySortTexts ? (letterCase ? row.sortText : row.sortText.toLower())
                                               : ListIcon::textSortKey(row.cells.value(1), flags));
                }
                std::vector<int> expected(rows.size());
                std::iota(expected.begin(), expected.end(), 0);
                // Descending swaps the operands instead of reversing the result, so rows with
                // equal keys keep their original order both ways.
                std::ranges::stable_sort(expected, [&](int one, int other) {
                    return direction == ListFlag::descending ? keys[other] < keys[one]
                                                             : keys[one] < keys[other];
                });
                const auto columnFlags = ListIcon::ColumnFlags().setFlag(ColumnFlag::sortTexts, bySortTexts);
                EXPECT_EQ(ListIcon::sortedOrder(rows, 1, flags, columnFlags), expected)
                    << flags.toInt() << ' ' << bySortTexts;
            }
        }
    }
}

TEST_F(ReportList, SortsBySortTextsWhenTheListOrTheColumnAsks)
{
    define();
    // The sort texts run against the cells: without regard to case "y" comes before "Z", so "b"
    // leads.
    ListIcon::setItems(&table, {{.cells = {"a"}, .sortText = "Z"}, {.cells = {"b"}, .sortText = "y"}});

    ListIcon::sortItems(&table, 0, ListFlag::sortTexts);
    EXPECT_THAT(list.column(), ElementsAre("b", "a"));

    // Sorting by the cells puts "a" first again, so the next check cannot pass on the order left
    // from above.
    ListIcon::sortItems(&table, 0, {});
    ListIcon::setColumnFlags(&table, 0, ColumnFlag::sortTexts);
    list.clickHeader(0);
    EXPECT_THAT(list.column(), ElementsAre("b", "a"));
}

TEST_F(ReportList, AlternatesTheDirectionAndKeepsTiesInTheirOrder)
{
    define();
    fill({"b", "A", "B", "a"});

    list.clickHeader(0);
    // "A" was filled in before "a", and "b" before "B". Both pairs stay that way, also when the
    // direction turns.
    EXPECT_THAT(list.column(), ElementsAre("A", "a", "b", "B"));
    EXPECT_EQ(arrow(), std::pair(0, Qt::AscendingOrder));

    list.clickHeader(0);
    EXPECT_THAT(list.column(), ElementsAre("b", "B", "A", "a"));
    EXPECT_EQ(arrow(), std::pair(0, Qt::DescendingOrder));

    // Every cell of this column reads "other", so the rows stay put and just the arrow moves,
    // starting in ascending order.
    list.clickHeader(1);
    EXPECT_THAT(list.column(), ElementsAre("b", "B", "A", "a"));
    EXPECT_EQ(arrow(), std::pair(1, Qt::AscendingOrder));

    // A double click counts as two clicks: the first sorts ascending, the second turns it round.
    list.doubleClickHeader(0);
    EXPECT_EQ(arrow(), std::pair(0, Qt::DescendingOrder));

    ListIcon::setColumnFlags(&table, 1, ColumnFlag::noSort);
    list.clickHeader(1);
    EXPECT_EQ(arrow(), std::pair(0, Qt::DescendingOrder));

    // Even without rows a click turns the arrow.
    fill({});
    list.clickHeader(0);
    EXPECT_EQ(arrow(), std::pair(0, Qt::AscendingOrder));
}

TEST_F(ReportList, KeepsTheSortOfItsArrowThroughARefill)
{
    const auto refill = [this](const QStringList& names) {
        std::vector<ListIcon::rowItem> rows;
        for (const QString& name : names)
            rows.push_back({.cells = {name}, .data = name});
        ListIcon::setItems(&table, std::move(rows));
    };
    define();
    refill({"b", "c", "a"});
    EXPECT_THAT(list.column(), ElementsAre("b", "c", "a"));

    list.clickHeader(0);
    refill({"d", "a", "c"});
    EXPECT_THAT(list.column(), ElementsAre("a", "c", "d"));
    EXPECT_EQ(arrow(), std::pair(0, Qt::AscendingOrder));
    // The index is the row after sorting: "d" was passed first but stands last.
    EXPECT_EQ(ListIcon::findItemData(&table, "d"), 2);

    list.clickHeader(0);
    refill({"x", "z", "y"});
    EXPECT_THAT(list.column(), ElementsAre("z", "y", "x"));
    EXPECT_EQ(arrow(), std::pair(0, Qt::DescendingOrder));
    EXPECT_EQ(ListIcon::findItemData(&table, "none"), -1);
}

TEST_F(ReportList, RestoresTheOrderOfInsertionAlsoBeyondFourDigits)
{
    define(ListFlag::byPosition);
    QStringList names;
    // The numbers go past 9999 because positions compared as texts of four digits would go wrong
    // from 10000 on.
    for (int number = 0; number < 10'010; ++number)
        names.append(QString::number(number));
    fill(names);
    // An insertion in the middle moves the position of each row behind it.
    ListIcon::addItem(&table, 1, {.cells = {"inserted"}});
    names.insert(1, "inserted");

    // The numbered rows have the same text in this column, so only their positions can reverse
    // them on the second click.
    list.clickHeader(1);
    list.clickHeader(1);
    EXPECT_TRUE(list.column() == QStringList(names.rbegin(), names.rend()));
    // By their texts "10" would come before "2"; by position the numbers keep the order in which
    // they were added.
    list.clickHeader(0);
    EXPECT_TRUE(list.column() == names);
}

TEST_F(ReportList, MovesSelectionDataPictureAndColoursWithTheirRows)
{
    define();
    fill({"c", "b"});
    ListIcon::addItem(&table, ListIcon::atEnd,
                      {.cells = {"a"}, .textColour = Qt::blue, .background = Qt::yellow});
    // Row 2 is "a", the last one, which the sort will bring to the top.
    ListIcon::setItemData(&table, 2, "key of a");
    ListIcon::setItemImage(&table, 2, QPixmap(4, 4));
    ListIcon::setItemText(&table, 2, "last", 1);
    list.select({"b", "a"});

    list.clickHeader(0);

    EXPECT_THAT(ListIcon::selectedData(&table), ElementsAre("key of a", "b"));
    EXPECT_THAT(list.cells("a"), ElementsAre("a", "last"));
    EXPECT_EQ(list.colour("a"), Qt::blue);
    EXPECT_EQ(list.colour("a", Qt::BackgroundRole), Qt::yellow);
    EXPECT_TRUE(list.row("a").data(Qt::DecorationRole).isValid());
    // "c" now stands in row 2, where "a" was coloured. Colours tied to the position would show up
    // here.
    EXPECT_FALSE(list.colour("c").isValid());
}

TEST_F(ReportList, IgnoresRowsAndListsThatItDoesNotHave)
{
    // The table is no list yet, so filling it has no effect and reading gives an empty text.
    fill({"never defined"});
    EXPECT_EQ(ListIcon::getItemData(&table, 0), "");

    define();
    fill({"a"});
    // Each of these calls misses by one: a row past the end, a row before the start and a column
    // past the last.
    ListIcon::setItemData(&table, 1, "x");
    ListIcon::setItemText(&table, -1, "x", 0);
    ListIcon::setItemText(&table, 0, "x", 2);
    EXPECT_EQ(ListIcon::getItemData(&table, 1), "");
    EXPECT_THAT(list.cells("a"), ElementsAre("a", "other"));
}

TEST_F(ReportList, LightensItsColoursOnlyOnADarkBackground)
{
    define();
    const QColor green(0, 102, 0);
    ListIcon::setItems(&table, {{.cells = {"green"}, .textColour = green},
                                {.cells = {"marked"}, .background = QColor(255, 204, 204)}});
    EXPECT_EQ(list.colour("green"), green);

    table.setPalette(QPalette(Qt::black));
    // The green has a grey value of 51 before. It becomes lighter but keeps its hue.
    EXPECT_GT(qGray(list.colour("green").rgb()), 128);
    EXPECT_EQ(list.colour("green").hue(), green.hue());
    // A row with a light background of its own gets black text, as the light text of a dark
    // palette would be hard to read on it.
    EXPECT_EQ(list.colour("marked"), Qt::black);
}

TEST_F(ReportList, LetsOnlyPlainColumnsBeResized)
{
    define();
    EXPECT_EQ(widen(0), 120);
    ListIcon::setColumnFlags(&table, 0, ColumnFlag::noResize);
    // The width stays at the 120 of the first drag; a second one that worked would give 140.
    EXPECT_EQ(widen(0), 120);
    ListIcon::setColumnFlags(&table, 1, ColumnFlag::hidden);
    EXPECT_EQ(table.columnWidth(1), 0);
}

TEST_F(ReportList, KeepsItsWidthsAndItsTextsUnlessItsFlagsAllowMore)
{
    define(ListFlag::noResize);
    fill({"a"});
    EXPECT_EQ(widen(0), 100);
    list.doubleClick("a");
    EXPECT_FALSE(isEditing());
}

TEST_F(ReportList, CommitsAnEditOnAnythingButEscape)
{
    define(ListFlag::editable);
    QStringList names = {"edited", "next"};
    // A hundred rows make the table scroll, which one of the endings needs.
    names.resize(100, "more");
    fill(names);

    const std::pair<QString, std::function<void()>> endings[] = {
        {"return", [&] { window.press(Qt::Key_Return); }},
        {"click", [&] { list.select({"next"}); }},
        {"scroll", [&] { table.verticalScrollBar()->setValue(1); }},
        {"header", [&] { list.clickHeader(0); }},
    };
    for (const auto& [text, end] : endings) {
        // The edit is in the second column, so the row can still be found by its first cell, also
        // after the header click has sorted the list.
        list.doubleClick("edited", 1);
        window.type(text);
        end();
        settle();
        EXPECT_FALSE(isEditing());
        EXPECT_THAT(list.cells("edited"), ElementsAre("edited", text));
    }

    list.doubleClick("edited");
    window.type("dropped");
    window.press(Qt::Key_Escape);
    EXPECT_FALSE(isEditing());
    EXPECT_EQ(list.column().first(), "edited");

    // The flag of a column overrides the list's permission to edit.
    ListIcon::setColumnFlags(&table, 0, ColumnFlag::notEditable);
    list.doubleClick("edited");
    EXPECT_FALSE(isEditing());
}

} // namespace
} // namespace qorda::test
