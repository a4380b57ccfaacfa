local eras = require "eras"

return { yearFrom = eras.diesel, cost = 320000 }
