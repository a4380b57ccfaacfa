return {
  horn = false,
  coaches = 6,
  label = "C:\\x \"q\"",
  mode = { 1, "b", },
  one = { "b", },
  empty = { },
}
