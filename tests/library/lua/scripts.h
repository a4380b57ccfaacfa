#pragma once

#include "library/lua/module_lua.h"
#include "support/sandbox.h"

namespace qorda::test {

/// A mod's folder in a game folder, and the record that is read from it.
class Scripts : public Sandbox {
protected:
    bool read(const QByteArray& modLua, const QString& language = {})
    {
        writeFile(folder + "mod.lua", modLua);
        return lua::parseModLua(folder, record, language, game);
    }

    /// Reads a "mod.lua" whose `data` returns a table of these entries.
    bool readData(const QByteArray& entries, const QString& language = {})
    {
        return read("function data() return {" + entries + "} end", language);
    }

    QString game = root + "game/";
    QString folder = game + "mods/ann_bridge_1/";
    mods::mod record;
};

} // namespace qorda::test
