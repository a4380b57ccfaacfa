local eras = require "eras"
local units = require "units"

return { yearFrom = eras.diesel, topSpeed = units.kmh(80), capacity = 6 }
