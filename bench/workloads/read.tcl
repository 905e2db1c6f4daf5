# read: reads a count and then that many whole numbers (words separated by white space) from
# standard input, and prints their sum.
proc main {} {
    set words [read stdin]
    set n [lindex $words 0]
    set sum 0
    foreach w [lrange $words 1 $n] {
        incr sum $w
    }
    puts $sum
}
main
