-- primes: counts the primes below a bound by trial division.
local count = 0
for n = 2, 100000 - 1 do
    local d = 2
    while true do
        if d * d > n then
            count = count + 1
            break
        end
        local r = n % d
        d = d + 1
        if r == 0 then break end
    end
end
print(count)
