-- output: a million short lines, each written out at once (the script's writeln flushes).
local out = io.stdout
for i = 1, 1000000 do
    out:write("line ", i, "\n")
    out:flush()
end
