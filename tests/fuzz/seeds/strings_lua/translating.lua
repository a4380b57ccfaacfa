local texts = {en = {}}
for i = 1, 200 do texts.en["key" .. i] = ("text %d"):format(i) end
texts.en.name = _("key1") .. _(2) .. select("#", pcall(_)) .. tostring(pcall(_, {}))
texts.en.every = "%s%s"
function data() return texts end
