function data()
    return {
        en = {
            name = "Coastal Express",
            description = "A fast electric train for long lines by the sea.",
            horn = "Sound the horn at crossings",
            coaches = "Coaches",
        },
        de = {
            name = "Küstenexpress",
            description = "Ein schneller Elektrozug für lange Strecken am Meer.",
            horn = "An Bahnübergängen pfeifen",
            coaches = "Wagen",
        },
    }
end
