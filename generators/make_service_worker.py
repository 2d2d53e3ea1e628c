#!/usr/bin/python3
"""Writes the site's service worker with the list of the site's files and a cache name
made from their content.

    make_service_worker.py TEMPLATE.js SITE_DIR

writes SITE_DIR/sw.js from the template, whose lines `const FILES = [];` and
`const CACHE = '…';` become every file of SITE_DIR (and its folders) but sw.js, and `sdvigayki-` followed
by the first 16 hex digits of a SHA-256 over their names and bytes: a build that changes
any file has a cache of another name.
"""
import hashlib
import json
import os
import re
import sys


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    template, site = argv[1], argv[2]
    names = sorted(os.path.relpath(os.path.join(folder, n), site).replace(os.sep, '/')
                   for folder, _, files in os.walk(site) for n in files
                   if not n.endswith('.tmp') and os.path.join(folder, n) != os.path.join(site, 'sw.js'))
    digest = hashlib.sha256()
    for name in names:
        with open(os.path.join(site, name), 'rb') as f:
            data = f.read()
        digest.update(name.encode() + b'\0' + str(len(data)).encode() + b'\0' + data)
    with open(template, encoding='utf-8') as f:
        text = f.read()
    text, files = re.subn(r'^const FILES = \[\];$', 'const FILES = ' + json.dumps(names) + ';', text, flags=re.M)
    text, cache = re.subn(r"^const CACHE = '[^']*';$", "const CACHE = 'sdvigayki-" + digest.hexdigest()[:16] + "';",
                          text, flags=re.M)
    if files != 1 or cache != 1:
        print(f'{template}: no FILES or CACHE line to fill in', file=sys.stderr)
        return 1
    out = os.path.join(site, 'sw.js')
    with open(out + '.tmp', 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(out + '.tmp', out)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
