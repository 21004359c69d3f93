-- Runs in the game table: what the game loads at start.
loadlist = {}
