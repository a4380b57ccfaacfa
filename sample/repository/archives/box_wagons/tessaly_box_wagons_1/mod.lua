function data()
    return {
        info = {
            name = "Box Wagons",
            description = "Covered wagons for crates and sacks.",
            minorVersion = 1,
            authors = {
                { name = "Iven Tessaly", role = "CREATOR", vlnetId = 505 },
            },
            tags = { "wagon", "goods" },
            vlnetId = 1105,
        },
    }
end
