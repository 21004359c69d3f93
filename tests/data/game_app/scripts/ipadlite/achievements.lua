-- Runs in the game table.
achievements = {}
