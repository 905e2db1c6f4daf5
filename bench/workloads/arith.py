# arith: a linear congruential generator and a checksum, in 32-bit wrapping arithmetic with
# division truncated toward zero.


def wrap(v):
    return ((v + 0x80000000) & 0xFFFFFFFF) - 0x80000000


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def main():
    x = 12345
    c = 0
    i = 0
    while i < 1000000:
        x = wrap(x * 1103515245)
        x = wrap(x + 12345)
        q = tdiv(x, 65536)
        r = q - tdiv(q, 1000) * 1000
        c = wrap(c * 31)
        c = wrap(c + r)
        c = wrap(c - q)
        i += 1
    print(c, x)


main()
