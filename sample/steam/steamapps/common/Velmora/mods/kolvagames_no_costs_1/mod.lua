function data()
    return {
        info = {
            name = "No Costs",
            description = "Build and buy without paying.",
            minorVersion = 0,
            authors = {
                { name = "Kolva Games", role = "CREATOR" },
            },
            tags = { "sandbox" },
        },
        runFn = function()
            game.config.noCosts = true
        end,
    }
end
