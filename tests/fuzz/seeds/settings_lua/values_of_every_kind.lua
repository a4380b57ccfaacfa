local t = {horn = true, coaches = 2.5, label = _("label"), mode = {1, "b", {}, true, 1/0, 0/0, -0.0}, one = "b",
           [1] = "number key", ["1"] = "text key", [{}] = "table key", fn = print, speed = "2e3"}
t.label2 = "\255\254 not UTF-8"
return 1, t
