-- Broken on purpose: the comma after the name is missing.
function data()
    return {
        info = {
            name = "Night Lights"
            description = "Street lamps and lit windows after dusk.",
        },
    }
end
