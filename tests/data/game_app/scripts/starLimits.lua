-- Points for one, two and three stars, by level.
level1 = {1000, 2000, 3000}
