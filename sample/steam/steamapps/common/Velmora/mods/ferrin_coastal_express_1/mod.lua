function data()
    return {
        info = {
            name = _("name"),
            description = _("description"),
            minorVersion = 2,
            authors = {
                { name = "Ada Ferrin", role = "CREATOR", vlnetId = 501 },
                { name = "Tobin Marlow", role = "CO_CREATOR", vlnetId = 502 },
                { name = "Sanne Holt", role = "TRANSLATOR" },
            },
            tags = { "train", "multiple_unit", "europe" },
            vlnetId = 1101,
        },
        settings = {
            horn = { type = "boolean", name = _("horn"), default = true, order = 1 },
            coaches = { type = "number", name = _("coaches"), default = 4, min = 2, max = 8, order = 2 },
        },
    }
end
