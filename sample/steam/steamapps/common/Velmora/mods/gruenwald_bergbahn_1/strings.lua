function data()
    return {
        en = {
            description = "A rack railcar for the steepest slopes.",
        },
        de = {
            description = "Ein Zahnradtriebwagen für die größten Steigungen.",
        },
    }
end
