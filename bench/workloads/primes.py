# primes: counts the primes below a bound by trial division.


def main():
    count = 0
    n = 2
    while n < 100000:
        d = 2
        while True:
            if d * d > n:
                count += 1
                break
            r = n % d
            d += 1
            if r == 0:
                break
        n += 1
    print(count)


main()
