local timetable = {}

function timetable.intervalChoices(...)
    local choices = {}
    for index, minutes in ipairs({ ... }) do
        choices[index] = { text = string.format(_("every"), minutes), value = minutes }
    end
    return choices
end

function timetable.spaceEvenly(line)
    line.headway = line.roundTrip / math.max(#line.vehicles, 1)
    return line
end

return timetable
