-- The years in which the eras of the game begin.
return {
    steam = 1850,
    diesel = 1935,
    electric = 1970,
}
