function data() return {info = {name = "marked"}} end
