function data()
    return {
        info = {
            name = "Bakery Truck",
            description = "Brings the bread to town before sunrise.",
            minorVersion = 0,
            authors = {
                { name = "Liora Venn", role = "CREATOR" },
            },
            tags = { "truck", "vehicle" },
        },
    }
end
