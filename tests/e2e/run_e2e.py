#!/usr/bin/env python3
print("no cases yet")
