function data()
    return {
        info = {
            name = "Tank Wagons",
            description = "Wagons for oil, milk and other liquids.",
            minorVersion = 1,
            authors = {
                { name = "Iven Tessaly", role = "CREATOR", vlnetId = 505 },
            },
            tags = { "wagon", "goods" },
            vlnetId = 1105,
        },
    }
end
