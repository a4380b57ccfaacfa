/*
 * Feeds one kind of broken JSON to the readers of packs, mod indexes, the main index and the mod
 * cache, and expects none of them to return anything. A table pairs each text with the way to
 * store it and a call that tells whether something was read. The cases share one file, written
 * anew before each read.
 */
#include "foundation/module_aes.h"
#include "library/module_mods_cache.h"
#include "library/module_mods_model.h"
#include "online/module_repository_cache.h"
#include "repository/module_pack.h"
#include "support/game.h"

namespace qorda::test {
namespace {

using Documents = GameTest;

/// A string followed by ":" inside an array, where a parser that only skips takes it for a key, and an
/// escape cut short further on, which only a reader that follows that skip meets.
QByteArray keyInArrayBefore(const QByteArray& outer, const QByteArray& inner)
{
    return R"({"name":["x":"y"],"b":"c",")" + outer + R"(":[{")" + inner + R"(":"\u"}]}]})";
}

TEST_F(Documents, ThatAreMalformedAreRefusedByEveryReaderOfStrangersFiles)
{
    const QString file = root + "document";
    const auto write = [&](const QByteArray& text) { writeFile(file, text); };
    // Takes a copy of its text, because the encryption works in place.
    const auto enciphered = [&](QByteArray text) {
        EXPECT_TRUE(aes::encrypt(text));
        writeFile(file, text);
    };
    // As large as it can be, so a shortage of memory cannot be what refuses an index.
    qint64 memoryLeft = INT64_MAX;
    struct Case {
        const char* path;
        QByteArray text;
        std::function<void(const QByteArray&)> writeAs;
        std::function<bool()> isRead;
    };
    const Case cases[] = {
        {"pack", keyInArrayBefore("items", "id"), write, [&] { return pack::open(file) != nullptr; }},
        {"mod index", keyInArrayBefore("mods", "name"), write,
         [&] { return repository::readModIndexFile(file, "", memoryLeft).has_value(); }},
        {"enciphered mod index", keyInArrayBefore("mods", "author"), enciphered,
         [&] { return repository::readModIndexFile(file, "aes_1", memoryLeft).has_value(); }},
        {"main index", keyInArrayBefore("mods", "url"), write,
         [&] { return repository::readMainIndexFile(file).has_value(); }},
        {"mod cache", R"({"a_1":)" + keyInArrayBefore("authors", "name") + "}", write,
         [&] {
             // This reader finds its file through the game folder, so the document is copied
             // there. It reports nothing itself; a model that stays empty stands for a refusal.
             writeFile(game + "QORDA/mods.json", readFile(file));
             mods::Model model;
             mods::mergeCache(mods::GameFolder::inUse(), model);
             return !model.isEmpty();
         }},
    };
    for (const auto& [path, text, writeAs, isRead] : cases) {
        SCOPED_TRACE(path);
        writeAs(text);
        EXPECT_FALSE(isRead());
    }
}

} // namespace
} // namespace qorda::test
