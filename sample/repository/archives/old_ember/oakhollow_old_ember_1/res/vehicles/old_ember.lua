local eras = require "eras"
local units = require "units"

return { yearFrom = eras.steam, topSpeed = units.kmh(65), capacity = 0 }
