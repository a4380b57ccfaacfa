function data()
    return {
        info = {
            name = "Signal Box",
            description = "Work in progress: a brick signal box with semaphores.",
            minorVersion = 0,
            authors = {
                { name = "Tobin Marlow", role = "CREATOR", vlnetId = 502 },
            },
            tags = { "signal", "building" },
        },
    }
end
