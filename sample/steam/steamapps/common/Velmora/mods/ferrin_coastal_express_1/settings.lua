return {
  horn = false,
  coaches = 6,
}
