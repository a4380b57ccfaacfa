function data()
    return {
        info = {
            name = "Old Ember",
            description = "A green tender engine from the first days of the railway.",
            minorVersion = 3,
            authors = {
                { name = "Bram Oakhollow", role = "CREATOR" },
            },
            tags = { "locomotive", "steam" },
        },
    }
end
