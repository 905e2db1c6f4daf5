-- count, a third shape: a countdown nested in a countdown, the sum kept by twos.
local total = 0
local i = 20000
repeat
    local j = 1200
    repeat
        total = total + 2
        j = j - 1
    until not (j > 0)
    i = i - 1
until i == 0
print(total)
