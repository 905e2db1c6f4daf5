-- count, another shape: a nested loop that counts by three, then a countdown to zero.
local total, j = 0, 0
while j < 1000 do
    local k = 0
    repeat
        k = k + 3
    until not (k < 15000)
    total = total + k
    j = j + 1
end
local n = 5000000
repeat
    n = n - 1
until n == 0
print(total .. " " .. n)
