function data()
    return {
        info = {
            name = "Desert Lines",
            description = "Red rocks, long distances and very little water.",
            minorVersion = 0,
            authors = {
                { name = "Kolva Games", role = "CREATOR" },
            },
            tags = { "dlc" },
        },
    }
end
