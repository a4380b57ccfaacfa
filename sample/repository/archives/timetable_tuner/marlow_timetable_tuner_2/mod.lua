local units = require "units"
local timetable = require "timetable"

function data()
    return {
        info = {
            name = _("name"),
            description = _("description"),
            minorVersion = 3,
            authors = {
                { name = "Tobin Marlow", role = "CREATOR", vlnetId = 502 },
                { name = "Nia Okoro", role = "TESTER", vlnetId = 503 },
            },
            tags = { "script_mod", "tool" },
            vlnetId = 1102,
        },
        settings = {
            even_spacing = {
                order = 1,
                type = "boolean",
                name = _("even_spacing"),
                description = _("even_spacing_tip"),
                default = true,
            },
            longest_stop = {
                order = 2,
                type = "number",
                name = _("longest_stop"),
                description = _("longest_stop_tip"),
                image = "res/textures/clock.png",
                default = 90,
                min = 10,
                max = units.minutes(10),
            },
            line_prefix = {
                order = 3,
                type = "string",
                name = _("line_prefix"),
                default = "Line",
            },
            interval = {
                order = 4,
                type = "table",
                name = _("interval"),
                multiSelect = false,
                values = timetable.intervalChoices(5, 10, 20),
                default = { 10 },
            },
            carriers = {
                order = 5,
                type = "table",
                name = _("carriers"),
                values = {
                    { text = _("trains"), value = "rail" },
                    { text = _("trams"), value = "tram" },
                    { text = _("buses"), value = "road" },
                    { text = _("ships"), value = "water" },
                },
                default = { "rail", "tram" },
            },
        },
        runFn = function()
            addModifier("loadLine", timetable.spaceEvenly)
        end,
    }
end
