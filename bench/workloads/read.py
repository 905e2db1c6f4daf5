# read: reads a count and then that many whole numbers (words separated by white space) from
# standard input, and prints their sum.
import sys


def main():
    words = sys.stdin.read().split()
    n = int(words[0])
    print(sum(int(w) for w in words[1 : n + 1]))


main()
