-- read: reads a count and then that many whole numbers (words separated by white space) from
-- standard input, and prints their sum.
local n = io.read("n")
local sum = 0
for _ = 1, n do
    sum = sum + io.read("n")
end
print(sum)
