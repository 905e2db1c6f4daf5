-- float: floating accumulation, a running sum of 0.1 and a harmonic sum, printed with 17
-- significant digits (both results are fractional and between 0.1 and 1e16, where the
-- script language prints the same digits).
local s, h, i = 0.0, 0.0, 0
while i < 1000000 do
    s = s + 0.1
    i = i + 1
    local t = 1 / i
    h = h + t
end
print(string.format("%.17g", s))
print(string.format("%.17g", h))
