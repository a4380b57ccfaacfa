local eras = require "eras"
local units = require "units"

return { yearFrom = eras.electric, topSpeed = units.kmh(180), capacity = 240 }
