# float: floating accumulation, a running sum of 0.1 and a harmonic sum, printed with 17
# significant digits (both results are fractional and between 0.1 and 1e16, where the
# script language prints the same digits).


def main():
    s = 0.0
    h = 0.0
    i = 0
    while i < 1000000:
        s += 0.1
        i += 1
        t = 1 / i
        h += t
    print("%.17g" % s)
    print("%.17g" % h)


main()
