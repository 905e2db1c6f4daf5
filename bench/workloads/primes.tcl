# primes: counts the primes below a bound by trial division.
proc main {} {
    set count 0
    for {set n 2} {$n < 100000} {incr n} {
        set d 2
        while 1 {
            if {$d * $d > $n} {
                incr count
                break
            }
            set r [expr {$n % $d}]
            incr d
            if {$r == 0} break
        }
    }
    puts $count
}
main
