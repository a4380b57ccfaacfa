function data()
    return {
        en = {
            name = "Coastal Express",
            description = "A fast electric train for long lines by the sea.\nNew in 1.4: the top speed is now 200 km/h.",
            horn = "Sound the horn at crossings",
            coaches = "Coaches",
        },
        de = {
            name = "Küstenexpress",
            description = "Ein schneller Elektrozug für lange Strecken am Meer.\nNeu in 1.4: Die Höchstgeschwindigkeit beträgt jetzt 200 km/h.",
            horn = "An Bahnübergängen pfeifen",
            coaches = "Wagen",
        },
    }
end
