local eras = require "eras"

return { yearFrom = eras.steam, cost = 15000 }
