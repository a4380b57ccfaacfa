local eras = require "eras"
local units = require "units"

return { yearFrom = eras.steam, topSpeed = units.kmh(80), capacity = 24 }
