-- The game counts in metres and seconds.
local units = {}

function units.kmh(speed)
    return speed / 3.6
end

function units.minutes(count)
    return count * 60
end

return units
