-- primes, a third shape: the primes below 300000 by trial division, a divisor found by an
-- integer quotient multiplied back instead of a remainder.
local count = 0
for n = 2, 299999 do
    local d = 2
    while true do
        if d * d > n then
            count = count + 1
            break
        end
        local q = n // d
        if q * d == n then break end
        d = d + 1
    end
end
print(count)
