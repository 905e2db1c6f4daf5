-- arith, another shape: another generator counting down, division by a negative divisor,
-- remainders of negative values, in 32-bit wrapping arithmetic truncated toward zero.
local fmod = math.fmod

local function wrap(v)
    return ((v + 0x80000000) & 0xFFFFFFFF) - 0x80000000
end

local function idiv(x, y)
    return (x - fmod(x, y)) // y
end

local a, b, acc, i = 7, 3, 0, 999999
while true do
    a = wrap(a * 1664525)
    a = wrap(a + 1013904223)
    local t = fmod(a, 10007)
    local u = idiv(a, -977)
    b = wrap(b + t)
    b = wrap(b - u)
    acc = wrap(acc * 17)
    acc = wrap(acc + b)
    acc = fmod(acc, 1000003)
    i = i - 1
    if not (i >= 0) then break end
end
print(acc .. " " .. a .. " " .. b)
