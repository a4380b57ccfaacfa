local eras = require "eras"

return { yearFrom = eras.steam, cost = 9000 }
