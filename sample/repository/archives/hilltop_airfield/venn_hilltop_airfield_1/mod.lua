function data()
    return {
        info = {
            name = "Hilltop Airfield",
            description = "A short runway, a hangar and a tower for towns in the hills.",
            minorVersion = 1,
            authors = {
                { name = "Liora Venn", role = "CREATOR" },
            },
            tags = { "building", "plane" },
        },
    }
end
