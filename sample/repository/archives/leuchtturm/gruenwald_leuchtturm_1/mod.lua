function data()
    return {
        info = {
            name = "Leuchtturm Möwenhöft",
            description = "A red and white lighthouse for the harbour mouth.",
            minorVersion = 0,
            authors = {
                { name = "Jörg Grünwald", role = "CREATOR", vlnetId = 504 },
            },
            tags = { "building", "deco", "germany" },
            vlnetId = 1106,
        },
    }
end
