function data()
    return {
        info = {
            name = "Country Station",
            description = "One platform, one clock and a waiting room.",
            minorVersion = 1,
            authors = {
                { name = "Bram Oakhollow", role = "CREATOR" },
            },
            tags = { "train_station", "building" },
        },
    }
end
