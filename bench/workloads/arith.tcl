# arith: a linear congruential generator and a checksum, in 32-bit wrapping arithmetic with
# division truncated toward zero.
proc wrap {v} {
    expr {(($v + 0x80000000) & 0xFFFFFFFF) - 0x80000000}
}

proc tdiv {a b} {
    set q [expr {abs($a) / abs($b)}]
    if {($a < 0) != ($b < 0)} {
        set q [expr {-$q}]
    }
    return $q
}

proc main {} {
    set x 12345
    set c 0
    set i 0
    while {$i < 1000000} {
        set x [wrap [expr {$x * 1103515245}]]
        set x [wrap [expr {$x + 12345}]]
        set q [tdiv $x 65536]
        set r [expr {$q - [tdiv $q 1000] * 1000}]
        set c [wrap [expr {$c * 31}]]
        set c [wrap [expr {$c + $r}]]
        set c [wrap [expr {$c - $q}]]
        incr i
    }
    puts "$c $x"
}
main
