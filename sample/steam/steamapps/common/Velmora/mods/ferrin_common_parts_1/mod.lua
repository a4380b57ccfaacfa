function data()
    return {
        info = {
            name = "Common Train Parts",
            description = "Bogies and couplings that other mods build on.",
            minorVersion = 7,
            authors = {
                { name = "Ada Ferrin", role = "CREATOR", vlnetId = 501 },
            },
            tags = { "asset" },
            visible = false,
        },
    }
end
