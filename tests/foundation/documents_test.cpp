/*
 * Holds the JSON reader and printer and the layout parser to exact results. JSON text goes through
 * json::parse, and json::to fills a Wagon or Train from its root by means of the json::members
 * tables; json::from and json::print go the opposite way. Where documents are generated rather
 * than listed, Qt's own JSON parser decides what is sound and what it contains. Separate tests
 * discard part of a parsed text, and search and empty a layout tree.
 */
#include "foundation/json.h"
#include "foundation/layout.h"
#include "support/sandbox.h"

#include <QJsonDocument>

#include <limits>

namespace qorda {
namespace {

// The default values are part of the tests: a field that the JSON does not fill is expected to
// keep or get them, and expectations such as {} or {.number = 2} rely on that.
struct Wagon {
    QString name;
    qint64 number = 0;
    bool loaded = false;
    double weight = 0;
    QStringList goods;

    bool operator==(const Wagon&) const = default;
};

// Holds a struct and a list of structs, so that converting it has to go on into the table of
// Wagon.
struct Train {
    Wagon engine;
    QList<Wagon> wagons;

    bool operator==(const Train&) const = default;
};

} // namespace

// A specialisation may not stand in the unnamed namespace, which is therefore closed above and
// opened again below. It also has to come before the first conversion that uses it. The strings
// are the JSON keys, and their case counts.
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
    // The number lies above 2 to the power of 53, where a double no longer holds each integer;
    // doubles of this size are 16 apart, so this odd value would change on its way through one.
    // The quotes in the name need escaping, and an empty list, an empty string and a wagon of mere
    // defaults must come back too.
    const Train train{{"Dämpfer \"1\"", 76561198000000001, true, 0.25, {}},
                      {{"a", -1, false, 0, {"coal", ""}}, {}}};
    const QByteArray text = json::print(json::from(train));

    // A bool is written as the number 1, not as true; the reader takes both.
    EXPECT_TRUE(text.contains("\"loaded\": 1,\n"));
    EXPECT_EQ(json::to<Train>(*json::parse(text).root), train);
}

TEST(Json, LeavesAFieldEmptyWhenItsMemberIsOfTheWrongKind)
{
    // A member of the wrong kind gives the default, as does a key in another case, and unknown
    // keys are passed over with all that they contain, even a name. True counts as 1 and 2.9 is
    // cut to 2. A wrong element of a list becomes an empty string, so the others keep their
    // places. When a key is repeated the last one wins: the second goods replaces the first rather
    // than adding to it, and null sets number back to 0. A root that is no object fills nothing.
    const std::pair<QByteArray, Wagon> cases[] = {
        {R"({"name": 1.2, "number": "7", "goods": "coal", "Weight": 3, "other": 1})", {}},
        {R"({"number": true, "loaded": true, "goods": [1, "ore"]})", {"", 1, true, 0, {"", "ore"}}},
        {R"({"number": 2.9})", {.number = 2}},
        {"\xEF\xBB\xBF{\"number\": 3}", {.number = 3}},
        {R"({"other": {"name": "inner", "list": [[], {}, "]"]}, "name": ["x"], "weight": -25e-1})",
         {.weight = -2.5}},
        {R"({"goods": ["a"], "number": 1, "goods": ["b"], "number": null})", {.goods = {"b"}}},
        {"[1]", {}},
        {"17", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(json::to<Wagon>(json::parse(text).root.value()), expected) << text.toStdString();

    // A number too large for 64 bits must stay large and positive instead of wrapping round.
    // Infinity has no form in JSON, so it has to be printed as a number that the parser accepts
    // and that is still beyond 1e300.
    EXPECT_GT(json::to<Wagon>(*json::parse(R"({"number": 1e300})").root).number, 1LL << 62);
    const Wagon unbounded{.weight = std::numeric_limits<double>::infinity()};
    EXPECT_GT(json::to<Wagon>(*json::parse(json::print(json::from(unbounded))).root).weight, 1e300);
}

TEST(Json, RefusesWhatIsNotJson)
{
    // Among these are an invalid UTF-8 byte, number forms and escapes that C or C++ know but JSON
    // does not, and raw control characters inside strings and keys. The 100,000 open brackets must
    // end in an error too, not in exhausted stack.
    for (const QByteArray& text : QByteArrayList{"",           "<html>",        "{\"a\":",
                                                 "1, 2",       "nul",           "[inf]",
                                                 "[+1]",       "[\"\xFF\"]",    QByteArray(100'000, '['),
                                                 "[1.]",       "[-2.]",         "[0.e1]",
                                                 "[2.E-3]",    "[.5]",          "[01]",
                                                 "[-]",        "[1e]",          "[1e+]",
                                                 "[0x1]",      R"(["\a"])",     R"(["\x41"])",
                                                 R"(["\'"])",  R"(["\u12G4"])", "[\"a\tb\"]",
                                                 "[\"\x01\"]", "{\"\x1F\": 1}"}) {
        const json::Parsed parsed = json::parse(text);
        EXPECT_FALSE(parsed.root);
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}

/// Qt takes a backslash before any character for that character, which JSON does not allow.
bool hasEscapeThatQtAloneTakes(QByteArrayView text)
{
    // Each step passes over the backslash and the character after it, so the second of two
    // backslashes is not taken for the start of another escape. After a u the digits are not
    // looked at.
    for (qsizetype at = text.indexOf('\\'); at >= 0 && at + 1 < text.size();
         at = text.indexOf('\\', at + 2)) {
        if (!QByteArrayView("\"\\/bfnrtu").contains(text[at + 1]))
            return true;
    }
    return false;
}

TEST(Json, GivesANumberBeyondADoublesRangeTheNearestValueThatTheFieldHolds)
{
    constexpr double largest = std::numeric_limits<double>::max();
    // Such numbers are sound JSON, so the parse itself must succeed. A double field gets the
    // largest finite value with its sign, or 0 when the number is too small: 0.000001e-330 is
    // 1e-336, and 400 zeros before 1e50 leave about 1e-351, both below the smallest double. For
    // 1e400 the integer field is expected to be 0, while the bool field is true.
    const std::pair<QByteArray, Wagon> cases[] = {
        {R"({"weight": 1e400, "name": "a"})", {.name = "a", .weight = largest}},
        {R"({"weight": -12.5e99999999999999999999})", {.weight = -largest}},
        {R"({"weight": 1e-400})", {}},
        {R"({"weight": 0.000001e-330, "number": -1e400})", {}},
        {"{\"weight\": 1" + QByteArray(400, '0') + "}", {.weight = largest}},
        {"{\"weight\": 0." + QByteArray(400, '0') + "1e50}", {}},
        {R"({"number": 1e400, "loaded": 1e400})", {.loaded = true}},
    };
    for (const auto& [text, expected] : cases) {
        const auto root = json::parse(text).root;
        ASSERT_TRUE(root) << text.toStdString();
        EXPECT_EQ(json::to<Wagon>(*root), expected) << text.toStdString();
    }
}

TEST(Json, AgreesWithQtOnEveryDocumentThatIsOneByteOffASoundOne)
{
    const QByteArray sound = R"({"n\u0061me": "a\"\\\/\b\f\n\r\t\u00e4\ud83d\ude82", "x": [{}, null, true],)"
                             R"( "number": -120, "goods": ["a", ""]})";
    QByteArrayList texts{sound};
    for (qsizetype at = 0; at < sound.size(); ++at) {
        // For every position there are 13 texts: the part before it, the whole without that byte,
        // and the whole with the byte replaced by each of 11 characters that matter to the
        // grammar. The first of them is the empty text.
        texts << sound.first(at) << QByteArray(sound).remove(at, 1);
        for (const char other : QByteArray("{}[]\",:\\ u0"))
            texts << QByteArray(sound).replace(at, 1, QByteArray(1, other));
    }

    for (const QByteArray& text : texts) {
        const QJsonDocument expected = QJsonDocument::fromJson(text);
        const auto root = json::parse(text).root;
        // Both parsers must agree on whether a text is sound, except where Qt accepts an escape
        // that JSON does not know; there the parse has to fail.
        ASSERT_EQ(root.has_value(), !expected.isNull() && !hasEscapeThatQtAloneTakes(text))
            << text.toStdString();
        if (root) {
            const auto wagon = json::to<Wagon>(*root);
            EXPECT_EQ(wagon.name, expected["name"].toString()) << text.toStdString();
            EXPECT_EQ(wagon.number, expected["number"].toInteger()) << text.toStdString();
            EXPECT_EQ(wagon.goods.size(), expected["goods"].toArray().size()) << text.toStdString();
        }
    }
}

TEST(Json, ChecksTheDocumentThatItsReadersGoThroughAndReadsNoFurtherThanTheText)
{
    // Strings with and without escapes, cut short and halves of pairs, in every place of shapes that a parser
    // which only skips would take for other ones: names in arrays, brackets that do not match.
    const QByteArrayList strings{R"("p")",  R"("e\n")",  R"("\u00e4")", R"("\ud83d")", R"("\ud83d\ude82")",
                                 R"("\u")", R"("\u12")", R"("\")",      R"("\"")",     R"("")"};
    // A capital S marks a place for a string and must not occur in a shape for any other purpose.
    const QByteArrayList shapes{R"([S:S])",
                                R"({"name":[S:S],"b":S,"goods":[S]})",
                                R"({"name":[S}, "number": 1})",
                                R"({"goods":[S,{S:S]}})",
                                R"({S:S,S})",
                                R"([{S:S}]])",
                                R"({"name":{S:[S]}})",
                                R"({"goods":[S],"name":S}]})",
                                R"({"name":S,"goods":[S,S]})",
                                R"([S,S:{S:S}])",
                                R"({"number":[S:S],"b":S,"goods":[{"name":S}]}]})",
                                R"({"goods":[S:S],"name":S}]})",
                                R"([[S:S],{"name":S}]])",
                                R"({"a":{"b":[S:S]}},"name":S}})"};
    for (const QByteArray& shape : shapes) {
        const qsizetype slots = shape.count('S');
        for (const QByteArray& string : strings) {
            for (qsizetype slot = 0; slot < slots; ++slot) {
                // The one string in its place, and plain ones in all others.
                QByteArray text;
                // The count of places seen goes up at an S alone, because the conditional
                // evaluates seen++ in that branch only. For [S:S] and slot 1 the result is "p", a
                // colon and the string under test.
                for (qsizetype at = 0, seen = 0; at < shape.size(); ++at)
                    text += shape[at] != 'S' ? QByteArray(1, shape[at]) : seen++ == slot ? string : R"("p")";

                const QJsonDocument expected = QJsonDocument::fromJson(text);
                const auto root = json::parse(text).root;
                EXPECT_EQ(root.has_value(), !expected.isNull()) << text.toStdString();
                if (root) {
                    EXPECT_EQ(json::to<Wagon>(*root).name, expected["name"].toString()) << text.toStdString();
                }

                // Read without the check, as though it had let the text pass.
                std::string unchecked(text.constData(), text.size());
                // The simdjson library may load whole blocks that reach past the end of the text,
                // so the view needs that much spare capacity behind it.
                unchecked.reserve(unchecked.size() + simdjson::SIMDJSON_PADDING);
                Wagon wagon;
                // No value is expected of the wagon here: what counts is that the reader comes
                // back from brackets that do not match and strings that do not end.
                json::readRoot(simdjson::padded_string_view(unchecked),
                               [&](json::Reader& reader) { json::read(reader, wagon); });
            }
        }
    }
}

TEST(Json, PrintsAnObjectMemberByMemberAsItsWholeTree)
{
    const QJsonObject nested{{"goods", QJsonArray{"coal", "line\nfeed"}}, {"inner", QJsonObject{}}, {"n", 2}};
    const QList<QStringList> keyLists{
        {},
        {"only"},
        // Ascending by code unit: capitals, digits and signs before letters, a longer key after its start.
        {"*12_1", "?staging", "Zeta", "a", "a_b", "ab", "b\"c", "\u00e4", "\u20ac"},
        // Out of order, repeated: the object orders them itself, and the last value of a key is kept.
        {"b", "a", "c"},
        {"a", "b", "b"},
    };
    for (const QStringList& keys : keyLists) {
        QJsonObject whole;
        // Odd positions get the nested object and even ones their own index, so a value printed
        // under the wrong key shows up as a difference.
        const auto member = [&](qsizetype index) {
            return json::NamedValue(keys[index], index % 2 ? QJsonValue(nested) : QJsonValue(index));
        };
        // QJsonObject sorts its keys and replaces the value of a key it already has. For a, b, b
        // the last insert leaves b with 2 instead of the nested object, and printMembers has to
        // arrive at the same text.
        for (qsizetype index = 0; index < keys.size(); ++index)
            whole.insert(member(index).first, member(index).second);
        EXPECT_EQ(json::printMembers(keys.size(), member), json::print(whole))
            << keys.join(u' ').toStdString();
    }
}

TEST(Json, GivesBackOnlyTheStretchOfTheTextThatIsDiscarded)
{
    constexpr std::size_t page = 4096;
    struct Stretch {
        std::size_t from;
        std::size_t to;
    };
    // Inside one page, across pages from their middles, from and to their edges, beyond the end.
    const Stretch stretches[] = {
        {100, 200}, {page / 2, 3 * page + page / 2}, {0, 4 * page}, {0, 40 * page}, {3 * page, 2 * page}};
    for (const auto [from, to] : stretches) {
        // The text is 24,580 bytes long, six pages and four bytes, so 40 pages reach far beyond
        // its end.
        auto document = json::parse("[\"" + QByteArray(6 * page, 'x') + "\"]").root.value();
        const std::string before = document.text;
        document.discard(from, to);
        ASSERT_EQ(document.text.size(), before.size());
        for (std::size_t at = 0; at < before.size(); ++at) {
            // Bytes outside the stretch must be unchanged. Inside it a byte may be either zero or
            // unchanged, so an implementation is free to give back whole pages only. In the
            // stretch from page 3 to page 2 the end comes before the start, every byte meets this
            // condition, and nothing may change.
            if (at < from || at >= to) {
                ASSERT_EQ(document.text[at], before[at]) << at << " after " << from << "-" << to;
            } else if (document.text[at] != before[at]) {
                ASSERT_EQ(document.text[at], '\0') << at << " after " << from << "-" << to;
            }
        }
    }
}

TEST(Layout, IsATreeWhoseNodesCanBeFoundAndEmptied)
{
    auto root = layout::parse(
        R"(<window><vbox id="rows" spacing="2"><text text="Größe &amp; mehr"/><empty/></vbox></window>)");
    ASSERT_TRUE(root);
    // The pointer leads into the tree that root holds, so root has to outlive it.
    layout::Node* rows = root->find("id", "rows");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->children.size(), 2U);
    EXPECT_EQ(rows->children.front().attributes.value("text"), "Größe & mehr");

    // Emptying a node takes its children and leaves its attributes, so spacing can still be read
    // afterwards.
    misc::clearXMLNode(*rows);
    EXPECT_TRUE(rows->children.empty());
    EXPECT_EQ(rows->attributes.value("spacing"), "2");

    EXPECT_FALSE(root->find("id", "columns"));
    EXPECT_FALSE(layout::parse("<window><vbox></window>"));
    EXPECT_FALSE(layout::parse(""));
}

} // namespace
} // namespace qorda
