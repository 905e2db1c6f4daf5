# float: floating accumulation, a running sum of 0.1 and a harmonic sum, printed with 17
# significant digits (both results are fractional and between 0.1 and 1e16, where the
# script language prints the same digits).
proc main {} {
    set s 0.0
    set h 0.0
    set i 0
    while {$i < 1000000} {
        set s [expr {$s + 0.1}]
        incr i
        set t [expr {1.0 / $i}]
        set h [expr {$h + $t}]
    }
    puts [format %.17g $s]
    puts [format %.17g $h]
}
main
