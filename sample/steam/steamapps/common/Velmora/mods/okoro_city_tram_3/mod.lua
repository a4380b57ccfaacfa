function data()
    return {
        info = {
            name = "City Tram",
            description = "A yellow tram with wide doors for busy streets.",
            minorVersion = 1,
            authors = {
                { name = "Nia Okoro", role = "CREATOR", vlnetId = 503 },
                { name = "Ada Ferrin", role = "BASED_ON", vlnetId = 501 },
            },
            tags = { "tram", "vehicle" },
        },
    }
end
