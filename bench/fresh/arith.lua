-- arith, a third shape: the total number of Collatz steps of every start below 100000
-- (halving with an integer quotient, a parity test with a remainder).
local steps = 0
for n = 1, 99999 do
    local m = n
    while m > 1 do
        if m % 2 == 0 then m = m // 2 else m = m * 3 + 1 end
        steps = steps + 1
    end
end
print(steps)
