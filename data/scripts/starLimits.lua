-- The scores a level needs for one, two and three stars: the table starTable.
level1 = { 6000, 9000, 12000 }
level2 = { 8000, 12000, 16000 }
level3 = { 8000, 12000, 16000 }
level4 = { 9000, 13000, 18000 }
daily = { 6000, 10000, 14000 }
