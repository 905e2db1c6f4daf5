#!/usr/bin/env python3
"""Renders a guide (Markdown) as one HTML page for the playground: UTF-8 declared in the page
itself, so that any static file server shows the Chinese text as written, and every heading
with an id that keeps its words (the help panel links "#8-常见问题").

usage: guide-html.py GUIDE.md OUT.html"""
import html
import sys

import markdown
from markdown.extensions.toc import slugify_unicode

PAGE = """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ max-width: 50rem; margin: 0 auto; padding: 1rem; font: 16px/1.6 sans-serif; }}
pre {{ background: #f4f4f4; padding: .6rem; overflow-x: auto; }}
code {{ font-family: monospace; }}
table {{ border-collapse: collapse; }} td, th {{ border: 1px solid #ccc; padding: .2rem .4rem; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def main(argv):
    if len(argv) != 3 or argv[1].startswith('-'):
        sys.stderr.write(__doc__.split('\n\n')[1] + '\n')
        return 2
    with open(argv[1], encoding='utf-8') as f:
        text = f.read()
    title = next((line.lstrip('# ').strip() for line in text.splitlines() if line.startswith('# ')),
                 'guide')
    body = markdown.markdown(text, extensions=['fenced_code', 'tables', 'toc'],
                             extension_configs={'toc': {'slugify': slugify_unicode}})
    lang = 'zh-CN' if '.zh.' in argv[1] else 'en'
    with open(argv[2], 'w', encoding='utf-8') as f:
        f.write(PAGE.format(lang=lang, title=html.escape(title), body=body))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
