# count: an integer counting loop.


def main():
    i = 0
    while i < 10000000:
        i += 1
    print(i)


main()
