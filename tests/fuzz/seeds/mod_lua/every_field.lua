local units = require "units"
local timetable = require "timetable"
function data()
    return {
        info = {
            name = _("name"), description = "A mod", minorVersion = "3", visible = false,
            vlnetId = 12, steamId = 3.0, workshop = "7",
            authors = {{name = "A", role = "CREATOR", text = "t", steamProfile = "p", steamId = 1, vlnetId = 2}, "x", {}},
            tags = {"a", "", 5, true, {}},
        },
        settings = {
            fast = {type = "boolean", name = "Fast", default = true, order = 2.5},
            mode = {type = "table", name = "Mode", multiSelect = 0, default = {1, "b", {}},
                    values = {{text = "A", value = 1}, {text = "B", value = "b"}, {text = "", value = 2}, {value = {}}, "c"}},
            speed = {type = "number", name = "Speed", min = "x", max = units.minutes(2), default = 4, order = 1/0},
            label = {type = "string", name = "Label", default = "C:\\x \"q\"\n", image = "res/p.png", order = -2^63},
            [1] = {type = "string", name = "one"}, ["1"] = {type = "string", name = "double"},
            timed = {type = "table", name = "Timed", values = timetable.intervalChoices(5, 10)},
            color = {type = "color", name = "C"}, nameless = {type = "boolean"}, text = "t",
        },
    }
end
