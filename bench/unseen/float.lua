-- float, another shape: a series whose sign alternates as an integer, a quotient of integers
-- added to a floating sum, then a nested loop whose inner bound is a floating comparison;
-- printed with 17 significant digits, as the script language prints these values.
local s, p, i = 0, 1, 1
while true do
    local t = p / i
    s = s + t
    p = p * -1
    i = i + 2
    if not (i < 2000001) then break end
end
s = s * 4
local y, z, j = 0, 0, 0
while true do
    y = 0.5
    repeat
        y = y * 1.0625
        z = z + y
    until not (y < 300.75)
    j = j + 1
    if j == 20000 then break end
end
print(string.format("%.17g", s))
print(string.format("%.17g", z))
