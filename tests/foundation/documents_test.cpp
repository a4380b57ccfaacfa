#include "foundation/json.h"
#include "foundation/layout.h"
#include "support/sandbox.h"

#include <limits>

namespace qorda {
namespace {

struct Wagon {
    QString name;
    qint64 number = 0;
    bool loaded = false;
    double weight = 0;
    QStringList goods;

    bool operator==(const Wagon&) const = default;
};

struct Train {
    Wagon engine;
    QList<Wagon> wagons;

    bool operator==(const Train&) const = default;
};

} // namespace

template <>
inline constexpr auto json::members<Wagon> =
    std::tuple{Member{"name", &Wagon::name}, Member{"number", &Wagon::number},
               Member{"loaded", &Wagon::loaded}, Member{"weight", &Wagon::weight},
               Member{"goods", &Wagon::goods}};

template <>
inline constexpr auto json::members<Train> =
    std::tuple{Member{"engine", &Train::engine}, Member{"wagons", &Train::wagons}};

namespace {

TEST(Json, GivesBackWhatItWroteWithEveryDigitOfALargeNumber)
{
    const Train train{{"Dämpfer \"1\"", 76561198000000001, true, 0.25, {}},
                      {{"a", -1, false, 0, {"coal", ""}}, {}}};
    const QByteArray text = json::print(json::from(train));

    EXPECT_TRUE(text.contains("\"loaded\": 1,\n"));
    EXPECT_EQ(json::to<Train>(*json::parse(text).root), train);
}

TEST(Json, LeavesAFieldEmptyWhenItsMemberIsOfTheWrongKind)
{
    const std::pair<QByteArray, Wagon> cases[] = {
        {R"({"name": 1.2, "number": "7", "goods": "coal", "Weight": 3, "other": 1})", {}},
        {R"({"number": true, "loaded": true, "goods": [1, "ore"]})", {"", 1, true, 0, {"", "ore"}}},
        {R"({"number": 2.9})", {.number = 2}},
        {"\xEF\xBB\xBF{\"number\": 3}", {.number = 3}},
        {"[1]", {}},
        {"17", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(json::to<Wagon>(json::parse(text).root.value()), expected) << text.toStdString();

    EXPECT_GT(json::to<Wagon>(*json::parse(R"({"number": 1e300})").root).number, 1LL << 62);
    const Wagon unbounded{.weight = std::numeric_limits<double>::infinity()};
    EXPECT_GT(json::to<Wagon>(*json::parse(json::print(json::from(unbounded))).root).weight, 1e300);
}

TEST(Json, RefusesWhatIsNotJson)
{
    for (const QByteArray& text : QByteArrayList{"", "<html>", "{\"a\":", "1, 2", QByteArray(100'000, '[')}) {
        const json::Parsed parsed = json::parse(text);
        EXPECT_FALSE(parsed.root);
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}

TEST(Layout, IsATreeWhoseNodesCanBeFoundAndEmptied)
{
    auto root = layout::parse(
        R"(<window><vbox id="rows" spacing="2"><text text="Größe &amp; mehr"/><empty/></vbox></window>)");
    ASSERT_TRUE(root);
    layout::Node* rows = root->find("id", "rows");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->children.size(), 2U);
    EXPECT_EQ(rows->children.front().attributes.value("text"), "Größe & mehr");

    misc::clearXMLNode(*rows);
    EXPECT_TRUE(rows->children.empty());
    EXPECT_EQ(rows->attributes.value("spacing"), "2");

    EXPECT_FALSE(root->find("id", "columns"));
    EXPECT_FALSE(layout::parse("<window><vbox></window>"));
    EXPECT_FALSE(layout::parse(""));
}

} // namespace
} // namespace qorda
