# output: a million short lines, each written out at once (the script's writeln flushes).
import sys


def main():
    out = sys.stdout
    i = 0
    while i < 1000000:
        i += 1
        out.write("line %d\n" % i)
        out.flush()


main()
