data = "not a function"
