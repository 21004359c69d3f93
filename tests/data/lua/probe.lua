-- Calls the probe's published methods the way game scripts call res and the game object.
note("hello")
number(1.5)
flag(true)
pair(2, "two")
tick()
results = {
    none = select("#", tick()),
    yes = yes(),
    half = half(3),
    twice = twice("ab"),
}
twoCount = select("#", two(41))
twoFirst, twoSecond = two(41)
twelve("a", "b", 1, 2, 3, 4, 5, 6, 7, true, false, 8)
number(4, "surplus", {}, nil)
this.tick()
