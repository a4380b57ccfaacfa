return {
    light = { axles = 2, wheelbase = 2.1 },
    heavy = { axles = 3, wheelbase = 3.6 },
}
