local eras = require "eras"
local units = require "units"

return { yearFrom = eras.electric, topSpeed = units.kmh(200), capacity = 240 }
