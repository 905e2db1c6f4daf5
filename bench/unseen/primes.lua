-- primes, another shape: odd candidates and odd divisors only, a count and a sum of the primes
-- below 150000.
local count, sum, n = 1, 2, 3
repeat
    local d = 3
    while true do
        if d * d > n then
            count = count + 1
            sum = sum + n
            break
        end
        if n % d == 0 then break end
        d = d + 2
    end
    n = n + 2
until not (n <= 149999)
print(count .. " " .. sum)
