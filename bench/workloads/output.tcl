# output: a million short lines, each written out at once (the script's writeln flushes).
proc main {} {
    for {set i 1} {$i <= 1000000} {incr i} {
        puts "line $i"
        flush stdout
    }
}
main
