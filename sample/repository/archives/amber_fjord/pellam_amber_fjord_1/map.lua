return { name = "Amber Fjord", width = 8192, height = 4096, towns = 3 }
