local calls = 0
local function count() calls = calls + 1 return calls end
local info = setmetatable({}, {__index = function(_, key) return key end, __gc = function() error("late") end})
info.name = setmetatable({}, {__tostring = function() return "shown" end})
local co = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(("x"):rep(i)) end end)
function data()
    local t = {info = info, settings = setmetatable({}, {__pairs = count, __len = count})}
    t.settings.a = {type = "string", name = co(), default = co(), values = setmetatable({}, {__index = error})}
    table.sort({5, 3, 1, "2"} and {5, 3, 1}, function(a, b) return a < b end)
    return setmetatable(t, {__index = count, __newindex = count, __gc = function() collectgarbage() end})
end
setmetatable(_G, {__index = function(_, key) if key == "data" then return data end end})
