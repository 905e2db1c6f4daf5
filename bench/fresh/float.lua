-- float, a third shape: eight Newton steps towards the square root of every integer up to
-- 400000, summed: a chain of a quotient, a sum and a product, each needing the one before.
local total = 0
for a = 1, 400000 do
    local x = a
    for k = 1, 8 do
        x = (x + a / x) * 0.5
    end
    total = total + x
end
print(string.format("%.17g", total))
