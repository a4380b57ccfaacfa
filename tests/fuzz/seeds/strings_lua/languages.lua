function data()
    return {
        en = {name = "Name", description = "Text", author = "A", role = "R", text = "T", tag = "t", train = 5,
              horn = "Horn", horn_tip = "", label = "Label", default_label = "Line", interval = "I", every = "every %d"},
        de = {name = "Name \0 ü", [1] = "one", [""] = "empty", every = "alle %s"},
        [""] = {name = "nobody"}, fr = "not a table", [2] = {name = "two"},
    }
end
