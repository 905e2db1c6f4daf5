-- arith: a linear congruential generator and a checksum, in 32-bit wrapping arithmetic with
-- division truncated toward zero.
local fmod = math.fmod

local function wrap(v)
    return ((v + 0x80000000) & 0xFFFFFFFF) - 0x80000000
end

local x, c, i = 12345, 0, 0
while i < 1000000 do
    x = wrap(x * 1103515245)
    x = wrap(x + 12345)
    local q = (x - fmod(x, 65536)) // 65536
    local r = fmod(q, 1000)
    c = wrap(c * 31)
    c = wrap(c + r)
    c = wrap(c - q)
    i = i + 1
end
print(c .. " " .. x)
