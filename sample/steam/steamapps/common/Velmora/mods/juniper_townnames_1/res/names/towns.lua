return { "Alderwick", "Brimsey", "Corrowdale", "Dunmarsh", "Elverport" }
