function data()
    return {
        info = {
            name = "Grünwälder Bergbahn",
            description = _("description"),
            minorVersion = 5,
            authors = {
                { name = "Jörg Grünwald", role = "CREATOR", vlnetId = 504 },
            },
            tags = { "railcar", "germany" },
        },
    }
end
