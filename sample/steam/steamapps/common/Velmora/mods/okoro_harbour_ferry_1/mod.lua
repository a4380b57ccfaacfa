function data()
    return {
        info = {
            name = "Harbour Ferry",
            description = "Carries commuters across the bay in any weather.",
            minorVersion = 0,
            authors = {
                { name = "Nia Okoro", role = "CREATOR", vlnetId = 503 },
            },
            tags = { "vehicle", "ship" },
        },
    }
end
