function data()
    return { info = { tags = { "towns" } } }
end
