function data()
    return {
        info = {
            name = "Stone Viaduct",
            description = "A sandstone viaduct with round arches, for one or two tracks.",
            minorVersion = 0,
            authors = {
                { name = "Iven Tessaly", role = "CREATOR", vlnetId = 505 },
            },
            tags = { "bridge", "track" },
            vlnetId = 1103,
        },
    }
end
