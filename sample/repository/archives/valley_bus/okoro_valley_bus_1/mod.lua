function data()
    return {
        info = {
            name = "Valley Bus",
            description = "A sturdy bus for winding country roads.",
            minorVersion = 2,
            authors = {
                { name = "Nia Okoro", role = "CREATOR", vlnetId = 503 },
            },
            tags = { "bus", "vehicle" },
            vlnetId = 1104,
        },
    }
end
