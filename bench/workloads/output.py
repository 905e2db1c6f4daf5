# output: a million short lines, written with Python's default buffering (the peer to beat);
# the C++ peer writes the same lines with a flush per line, as the script's writeln does.
import sys


def main():
    out = sys.stdout
    i = 0
    while i < 1000000:
        i += 1
        out.write("line %d\n" % i)


main()
